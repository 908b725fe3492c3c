// The shell's page interface: command calls from the page to the shell, and
// the shell's events to the page. The shell injects it first into the top
// frame of every page. Calls go to the bridge relay, which runs in a script
// world of its own that alone reaches the shell, as events on a detached
// element that only the two hold: no script of the page can watch, forge or
// keep back a call or an answer there, and document.open() leaves it be.
(() => {
  "use strict";
  // The web engine may run the shell's scripts in same-origin frames too;
  // a frame gets no page interface of its own.
  if (window.__KOVEL_IPC__ || window.top !== window.self) return;

  // Taken now, before any page script could replace them.
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const defineProperty = Object.defineProperty;
  const getPrototypeOf = Object.getPrototypeOf;
  const hasOwn = Object.hasOwn;
  const isEnumerable = Object.prototype.propertyIsEnumerable;
  const objectPrototype = Object.prototype;
  const toNumber = Number;
  const toText = String;
  const BridgePromise = Promise;
  const promiseResolve = Promise.resolve;
  const promiseReject = Promise.reject;
  const BridgeMap = Map;
  const { get: mapGet, set: mapSet, delete: mapDelete, has: mapHas, forEach: mapForEach } = Map.prototype;
  const BridgeTypeError = TypeError;
  const BridgeMessageEvent = MessageEvent;
  const { dispatchEvent, addEventListener } = EventTarget.prototype;
  const getter = (type, name) => Object.getOwnPropertyDescriptor(type.prototype, name).get;
  const messageData = getter(MessageEvent, "data");
  const messageLastEventId = getter(MessageEvent, "lastEventId");
  const logError = console.error;
  const pageConsole = console;
  const ownOrigin = window.location.origin;
  const callType = "kovel-bridge-call";
  const answerType = "kovel-bridge-answer";
  const offerType = "kovel-bridge-channel";

  function asText(reason) {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return toText(reason);
  }

  // The shell answers with the JSON text of {ok, value}.
  function readEnvelope(reply) {
    if (typeof reply !== "string") return null;
    let envelope;
    try {
      envelope = apply(parse, null, [reply]);
    } catch {
      return null;
    }
    if (!envelope || typeof envelope !== "object" || !hasOwn(envelope, "ok") || typeof envelope.ok !== "boolean")
      return null;
    return envelope;
  }

  // A long text in `data` goes beside the JSON text of the other arguments,
  // so that the shell can decode a download's base64 chunk without reading
  // it as JSON; the shell puts it back among them for any other command.
  function sendsDataApart(args) {
    return args !== null && typeof args === "object" && getPrototypeOf(args) === objectPrototype &&
      !("toJSON" in args) && hasOwn(args, "data") && apply(isEnumerable, args, ["data"]) &&
      typeof args.data === "string" && args.data !== "";
  }

  // The call as the relay takes it, all texts: the arguments' JSON text,
  // made here so that what has none fails now, not in the engine's copying,
  // and `data` apart, "" for none. Texts cross to the relay's world as they
  // are; an object would be copied.
  function callOf(command, args) {
    if (sendsDataApart(args)) {
      const { data, ...rest } = args;
      return { args: apply(stringify, null, [rest]), data };
    }
    return { args: apply(stringify, null, [args ?? {}]), data: "" };
  }

  const calls = new BridgeMap();
  let nextCallId = 1;
  let channel = null;

  // The id and the command share one text, which the relay cuts at the first space.
  function callEvent(id, command, call) {
    return new BridgeMessageEvent(callType, {
      __proto__: null, cancelable: true, data: call.args, origin: `${id} ${command}`, lastEventId: call.data,
    });
  }

  function invoke(command, args) {
    return new BridgePromise((resolve, reject) => {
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
      apply(mapSet, calls, [id, { resolve, reject }]);
      // The relay takes a call by cancelling its event.
      if (!channel || apply(dispatchEvent, channel, [callEvent(id, command, call)])) {
        apply(mapDelete, calls, [id]);
        reject("the shell's message handler is missing");
      }
    });
  }

  // The relay answers with the shell's reply as it came, the call's id beside it.
  function settle(event) {
    const id = toNumber(apply(messageLastEventId, event, []));
    const call = apply(mapGet, calls, [id]);
    if (!call) return;
    apply(mapDelete, calls, [id]);
    const envelope = readEnvelope(apply(messageData, event, []));
    if (!envelope) call.reject("the shell sent a malformed reply");
    else if (envelope.ok) call.resolve(envelope.value);
    else call.reject(asText(envelope.value));
  }

  function useChannel(element) {
    channel = element;
    apply(addEventListener, channel, [answerType, settle]);
  }

  // The channel is a detached element, handed over once, at document start,
  // before any page script exists, as the related target of one event. The
  // engine may run either script first: the first to run listens for the
  // other's offer and takes it; the second sees its offer taken.
  const own = window.document.createElement("span");
  if (!window.dispatchEvent(new FocusEvent(offerType, { cancelable: true, relatedTarget: own }))) {
    useChannel(own);
  } else {
    const take = (event) => {
      window.removeEventListener(offerType, take);
      event.preventDefault();
      useChannel(event.relatedTarget);
    };
    window.addEventListener(offerType, take);
  }

  const listeners = new BridgeMap();
  let nextListenerId = 1;

  function listen(eventName, callback) {
    if (typeof callback !== "function") throw new BridgeTypeError("an event handler must be a function");
    const id = nextListenerId++;
    apply(mapSet, listeners, [id, { eventName, callback }]);
    return id;
  }

  function unlisten(id) {
    apply(mapDelete, listeners, [id]);
  }

  // The shell names the origin of the page it meant the event for: a
  // document of another origin that has taken the window since drops it.
  // The payload comes as a value, or as its JSON text when it holds a
  // "__proto__" key, which JSON.parse keeps an own key and a literal would
  // not. One failing handler must not keep the event from the others.
  function dispatch(origin, eventName, payload, payloadIsText = false) {
    if (origin !== ownOrigin) return;
    const value = payloadIsText ? apply(parse, null, [payload]) : payload;
    const heard = new BridgeMap();
    apply(mapForEach, listeners, [(listener, id) => {
      if (listener.eventName === eventName) apply(mapSet, heard, [id, listener.callback]);
    }]);
    apply(mapForEach, heard, [(callback, id) => {
      if (!apply(mapHas, listeners, [id])) return;
      try {
        apply(callback, undefined, [{ event: eventName, id, payload: value }]);
      } catch (error) {
        apply(logError, pageConsole, [error]);
      }
    }]);
  }

  const api = {
    core: {},
    event: {},
  };

  // Pages may add to these objects but cannot put others in their place,
  // nor replace what is in them.
  const lasting = (value, enumerable = false) => ({ value, writable: false, configurable: false, enumerable });
  const lastingMembers = (target, members) => {
    for (const name of Object.keys(members)) defineProperty(target, name, lasting(members[name], true));
    return target;
  };
  lastingMembers(api.core, { invoke });
  lastingMembers(api.event, {
    listen(eventName, callback) {
      try {
        const id = listen(eventName, callback);
        return apply(promiseResolve, BridgePromise, [() => unlisten(id)]);
      } catch (error) {
        return apply(promiseReject, BridgePromise, [asText(error)]);
      }
    },
  });
  defineProperty(window, "__KOVEL_IPC__", lasting(lastingMembers({}, { invoke, dispatch, listen, unlisten })));
  defineProperty(window, "__KOVEL__", lasting(api));
})();
