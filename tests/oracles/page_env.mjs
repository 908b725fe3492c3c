// A stand-in for the page that injected scripts run in: a window with
// messages, session storage, an address, frames, timers and a document, in a
// context of its own. What the scripts do to the outside (native calls,
// posted messages, replaced addresses, timers) is written to `log`.
import vm from "node:vm";

const isObject = (value) => value !== null && typeof value === "object";

// The answers given `later: true` that have not come yet.
export const laterAnswers = { pending: 0 };

// A stand-in for one of the shell's page objects; `answers` maps a command to
// {resolve: value} or {reject: value}, with `later: true` for an answer that
// comes on a later turn of the loop, written to the trace as it comes.
function recordingInvoke(label, answers, log) {
  return (command, args) => {
    log.calls.push(args === undefined ? { via: label, command } : { via: label, command, args });
    log.trace.push(`${label} ${command}`);
    const answer = answers[command] ?? {};
    const settle = () => ("reject" in answer ? Promise.reject(answer.reject) : Promise.resolve(answer.resolve));
    if (!answer.later) return settle();
    laterAnswers.pending += 1;
    return new Promise((done) => setImmediate(() => {
      laterAnswers.pending -= 1;
      log.trace.push(`answered ${command}`);
      done(settle());
    }));
  };
}

// The shell's script message handler: `replies` maps a command to the reply,
// or to {$throw: text} (posting throws) or {$reject: value} (the reply promise rejects).
// A reply goes to the page as the shell sends it, as JSON text; a text given
// here goes as it is.
function messageHandler(replies, log) {
  return {
    postMessage(message) {
      log.toShell.push(message);
      const reply = replies[message.command];
      if (isObject(reply) && "$throw" in reply) throw new Error(reply.$throw);
      if (isObject(reply) && "$reject" in reply) return Promise.reject(reply.$reject);
      return Promise.resolve(typeof reply === "string" ? reply : JSON.stringify(reply));
    },
  };
}

// A stand-in for fetch with one answer: `response` is {status, length?
// (the Content-Length header), pieces: [sizes]}; piece i is filled with the
// byte i + 1. Each fetch is written to log.fetched, each read to the trace.
function standInFetch(response, log) {
  return (address, options = {}) => {
    log.fetched.push({ address: String(address), credentials: options.credentials ?? null });
    const pieces = (response.pieces ?? []).map((size, index) => new Uint8Array(size).fill(index + 1));
    const aborted = () => options.signal && options.signal.aborted;
    const reader = {
      read() {
        log.trace.push("read");
        if (aborted()) return Promise.reject(new Error("The operation was aborted."));
        const piece = pieces.shift();
        return Promise.resolve(piece ? { done: false, value: piece } : { done: true, value: undefined });
      },
    };
    const headers = { get: (name) => (name.toLowerCase() === "content-length" && response.length != null ? String(response.length) : null) };
    return Promise.resolve({ ok: response.status >= 200 && response.status < 300, status: response.status, headers,
                             body: { getReader: () => reader } });
  };
}

function storage(setup) {
  const items = new Map(Object.entries(setup.items ?? {}));
  return {
    items,
    api: {
      getItem: (name) => (items.has(name) ? items.get(name) : null),
      setItem: (name, value) => void items.set(name, String(value)),
      removeItem: (name) => void items.delete(name),
    },
  };
}

function element(attributes) {
  return { getAttribute: (name) => attributes[name] ?? null };
}

// The engine's events that carry texts and a related target, their members
// read through getters of their prototypes as the engine's are; Node's own
// MessageEvent cannot be cancelled.
class StandInMessageEvent extends Event {
  #init;
  constructor(type, init = {}) {
    super(type, init);
    this.#init = { data: init.data ?? null, origin: String(init.origin ?? ""), lastEventId: String(init.lastEventId ?? "") };
  }
  get data() { return this.#init.data; }
  get origin() { return this.#init.origin; }
  get lastEventId() { return this.#init.lastEventId; }
}

class StandInFocusEvent extends Event {
  #relatedTarget;
  constructor(type, init = {}) {
    super(type, init);
    this.#relatedTarget = init.relatedTarget ?? null;
  }
  get relatedTarget() { return this.#relatedTarget; }
}

// `setup`: {href, referrer?, referrerThrows?, top?, panelUrl?, storage?: "works"|"throws",
// items?, readyState?, visibilityState?, meta?: [{name, content}], api?, ipc?, answers?, handler?: {replies},
// fetch?: a response, as standInFetch takes it}.
export function createPage(setup, log) {
  const listeners = new Map();
  let frames = [];
  let timers = [];
  const session = storage(setup);
  const location = new URL(setup.href);

  const document = {
    readyState: setup.readyState ?? "loading",
    visibilityState: setup.visibilityState ?? "visible",
    get referrer() {
      if (setup.referrerThrows) throw new Error("referrer unreadable");
      return setup.referrer ?? "";
    },
    // A detached element: it takes listeners and events, and nothing else.
    createElement: () => new EventTarget(),
    querySelectorAll(selector) {
      if (selector !== "meta") throw new Error(`the stand-in document only finds meta elements, not ${selector}`);
      return (setup.meta ?? []).map(element);
    },
  };

  const otherWindow = (name, throws) => ({
    postMessage(message, targetOrigin) {
      if (throws) throw new Error("the window is gone");
      log.posted.push({ to: name, message, targetOrigin });
    },
  });

  const window = {
    URL,
    document,
    console: { error: (...parts) => log.console.push(parts.map(String).join(" ")), log() {}, warn() {} },
    location: {
      get href() { return location.href; },
      get origin() { return location.origin; },
      replace(address) {
        log.replaced.push(String(address));
        log.trace.push(`replace ${address}`);
      },
    },
    get sessionStorage() {
      if (setup.storage === "throws") throw new Error("sessionStorage is not available");
      return session.api;
    },
    addEventListener(type, callback, options) {
      if (!listeners.has(type)) listeners.set(type, []);
      listeners.get(type).push({ callback, once: Boolean(options?.once) });
    },
    removeEventListener(type, callback) {
      listeners.set(type, (listeners.get(type) ?? []).filter((entry) => entry.callback !== callback));
    },
    CustomEvent,
    EventTarget,
    MessageEvent: StandInMessageEvent,
    FocusEvent: StandInFocusEvent,
    dispatchEvent(event) {
      fire(event.type, event);
      return !event.defaultPrevented;
    },
    postMessage(message, targetOrigin) {
      log.posted.push({ to: "self", message, targetOrigin });
    },
    requestAnimationFrame(callback) {
      frames.push(callback);
      log.trace.push("requestAnimationFrame");
      return frames.length;
    },
    setTimeout(callback, delay) {
      timers.push(callback);
      log.trace.push(`setTimeout ${delay}`);
      return timers.length;
    },
  };
  if (setup.fetch) Object.assign(window, { fetch: standInFetch(setup.fetch, log), btoa, AbortController, Uint8Array });
  window.window = window;
  window.self = window;
  window.top = setup.top === false ? otherWindow("top", false) : window;
  if (setup.panelUrl !== undefined) window.__KV_PANEL_URL = setup.panelUrl;
  if (setup.api) window.__KOVEL__ = { core: { invoke: recordingInvoke("api", setup.answers ?? {}, log) } };
  if (setup.ipc) window.__KOVEL_IPC__ = { invoke: recordingInvoke("ipc", setup.answers ?? {}, log) };
  if (setup.handler) window.webkit = { messageHandlers: { kovel: messageHandler(setup.handler.replies ?? {}, log) } };

  const context = vm.createContext(window);
  // Inside the context the window is its global proxy, which is what a
  // script compares a message's source with.
  const self = vm.runInContext("this", context);
  const sources = { self, other: otherWindow("other", false), gone: otherWindow("gone", true), none: null };

  function fire(type, event) {
    const entries = listeners.get(type) ?? [];
    listeners.set(type, entries.filter((entry) => !entry.once));
    for (const entry of entries) entry.callback(event);
  }

  return {
    window,
    storedItems: () => Object.fromEntries(session.items),
    evaluate(text, name) {
      vm.runInContext(text, context, { filename: name });
    },
    // A reinstalled object takes the place of the one a script may have kept.
    install(which, label) {
      const invoke = recordingInvoke(label, setup.answers ?? {}, log);
      if (which === "api") window.__KOVEL__ = { core: { invoke } };
      else window.__KOVEL_IPC__ = { invoke };
    },
    deliver({ data, origin, source = "other" }) {
      fire("message", { type: "message", data, origin, source: sources[source] });
    },
    load() {
      document.readyState = "complete";
      fire("load", { type: "load" });
    },
    runFrames() {
      const due = frames;
      frames = [];
      for (const callback of due) callback(0);
    },
    runTimers() {
      const due = timers;
      timers = [];
      for (const callback of due) callback();
    },
  };
}
