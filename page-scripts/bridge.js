// The shell's page interface: command calls from the page to the shell, and
// the shell's events to the page. The shell injects it first into the top
// frame of every page, with this page's key in place of the placeholder.
(() => {
  "use strict";
  // The web engine may run the shell's scripts in same-origin frames too;
  // a frame must never hold the key, or a page it embeds could call commands.
  if (window.__KOVEL_IPC__ || window.top !== window.self) return;

  // The key stays in this closure: nothing on window leads to it.
  const key = "__KOVEL_BRIDGE_KEY__";
  // Taken now, before any page script could replace them and read the key
  // off a posted message.
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovel;
  const post = handler && handler.postMessage;
  const apply = Reflect.apply;
  const parse = JSON.parse;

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

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      if (typeof post !== "function") {
        reject("the shell's message handler is missing");
        return;
      }
      let reply;
      try {
        reply = apply(post, handler, [{ key, command, args: args ?? {} }]);
      } catch (error) {
        reject(asText(error));
        return;
      }
      Promise.resolve(reply).then((answer) => {
        const envelope = readEnvelope(answer);
        if (!envelope) reject("the shell sent a malformed reply");
        else if (envelope.ok) resolve(envelope.value);
        else reject(asText(envelope.value));
      }, (error) => reject(asText(error)));
    });
  }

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

  // One failing handler must not keep the event from the others.
  function dispatch(eventName, payload) {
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
