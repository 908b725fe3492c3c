// The shell's page interface: command calls from the page to the shell, and
// the shell's events to the page. The shell injects it first into the top
// frame of every page. Calls go as window events to the bridge relay, which
// runs in a script world of its own that alone reaches the shell.
(() => {
  "use strict";
  // The web engine may run the shell's scripts in same-origin frames too;
  // a frame gets no page interface of its own.
  if (window.__KOVEL_IPC__ || window.top !== window.self) return;

  // Taken now, before any page script could replace them.
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const getPrototypeOf = Object.getPrototypeOf;
  const hasOwn = Object.hasOwn;
  const isEnumerable = Object.prototype.propertyIsEnumerable;
  const objectPrototype = Object.prototype;
  const CallEvent = window.CustomEvent;
  const dispatchEvent = window.dispatchEvent;
  const addEventListener = window.addEventListener;
  const callEvent = "kovel-bridge-call";
  const answerEvent = "kovel-bridge-answer";

  function asText(reason) {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return String(reason);
  }

  // The shell answers with the JSON text of {ok, value}.
  function readEnvelope(reply) {
    if (typeof reply !== "string") return null;
    let envelope;
    try {
      envelope = apply(parse, JSON, [reply]);
    } catch {
      return null;
    }
    if (!envelope || typeof envelope !== "object" || typeof envelope.ok !== "boolean") return null;
    return envelope;
  }

  // A long text in `data` goes beside the JSON text of the other arguments,
  // so that the shell can decode a download's base64 chunk without reading
  // it as JSON; the shell puts it back among them for any other command.
  function sendsDataApart(args) {
    return args !== null && typeof args === "object" && getPrototypeOf(args) === objectPrototype &&
      !("toJSON" in args) && hasOwn(args, "data") && apply(isEnumerable, args, ["data"]) &&
      typeof args.data === "string";
  }

  // The call as the relay takes it: the arguments as JSON text, made here so
  // that what has none fails now, not in the engine's own copying.
  function callOf(command, args) {
    if (sendsDataApart(args)) {
      const { data, ...rest } = args;
      return { command, args: apply(stringify, JSON, [rest]), data };
    }
    const text = apply(stringify, JSON, [args ?? {}]);
    return text === undefined ? { command } : { command, args: text };
  }

  const calls = new Map();
  let nextCallId = 1;

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      if (typeof command !== "string") {
        reject("invalid invoke message");
        return;
      }
      let call;
      try {
        call = callOf(command, args);
      } catch (error) {
        reject(`the call's arguments cannot be sent as JSON: ${asText(error)}`);
        return;
      }
      const id = nextCallId++;
      calls.set(id, { resolve, reject });
      const event = new CallEvent(callEvent, { detail: { id, ...call }, cancelable: true });
      // The relay takes a call by cancelling its event.
      if (apply(dispatchEvent, window, [event])) {
        calls.delete(id);
        reject("the shell's message handler is missing");
      }
    });
  }

  // The relay answers with "<id> <the shell's reply>".
  function settle(event) {
    const answer = event.detail;
    if (typeof answer !== "string") return;
    const space = answer.indexOf(" ");
    const id = Number(answer.slice(0, space));
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    const envelope = readEnvelope(answer.slice(space + 1));
    if (!envelope) call.reject("the shell sent a malformed reply");
    else if (envelope.ok) call.resolve(envelope.value);
    else call.reject(asText(envelope.value));
  }
  apply(addEventListener, window, [answerEvent, settle]);

  const listeners = new Map();
  let nextListenerId = 1;

  function listen(eventName, callback) {
    if (typeof callback !== "function") throw new TypeError("an event handler must be a function");
    const id = nextListenerId++;
    listeners.set(id, { eventName, callback });
    return id;
  }

  function unlisten(id) {
    listeners.delete(id);
  }

  // The shell sends the payload as its JSON text: read by JSON.parse, a
  // "__proto__" key stays an own key, as no object literal keeps it.
  // One failing handler must not keep the event from the others.
  function dispatch(eventName, payloadText) {
    const payload = apply(parse, JSON, [payloadText]);
    for (const [id, listener] of [...listeners]) {
      if (listener.eventName !== eventName || !listeners.has(id)) continue;
      try {
        listener.callback({ event: eventName, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  const api = {
    core: { invoke },
    event: {
      listen(eventName, callback) {
        try {
          const id = listen(eventName, callback);
          return Promise.resolve(() => unlisten(id));
        } catch (error) {
          return Promise.reject(asText(error));
        }
      },
    },
  };

  // Pages may add to these objects but cannot put others in their place.
  const lasting = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__KOVEL_IPC__", lasting({ invoke, dispatch, listen, unlisten }));
  Object.defineProperty(window, "__KOVEL__", lasting(api));
})();
