// Answers the platform pages' speech messages with the shell's native speech.
// The pages fall back to their own speech when no pong comes, so anything
// missing or failing here means staying silent.
(() => {
  "use strict";
  if (window.__KOVEL_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__KOVEL_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__KOVEL_DESKTOP__ = true;

  const PLATFORM_DOMAIN = "__KOVEL_PLATFORM_DOMAIN__";
  const MAX_TEXT = 400;
  const DEFAULT_LANG = "fa-IR";
  const DEFAULT_RATE = 1.0;
  const MESSAGE_PREFIX = "kovel.tts.";

  let probed = false;
  let available = false;

  function trusted(origin) {
    if (origin === window.location.origin) return true;
    let host;
    try {
      host = new URL(origin).hostname;
    } catch {
      return false;
    }
    return host === PLATFORM_DOMAIN || host.endsWith("." + PLATFORM_DOMAIN) ||
      host === "localhost" || host === "127.0.0.1";
  }

  // The page API object is looked up at every call: the page may get it late.
  function invoke(command, args) {
    try {
      const api = window.__KOVEL__;
      if (!api || !api.core || typeof api.core.invoke !== "function") return undefined;
      return api.core.invoke(command, args);
    } catch {
      return undefined;
    }
  }

  const isThenable = (value) => value != null && typeof value.then === "function";

  // No answer of a speech command ever reaches the page.
  function send(command, args) {
    const answer = invoke(command, args);
    if (isThenable(answer)) answer.then(undefined, () => {});
  }

  // Only the first probe asks; later ones answer with what is known now,
  // even while the first is still waiting.
  function probe() {
    if (probed) return Promise.resolve(available);
    probed = true;
    const answer = invoke("tts_available", {});
    if (!isThenable(answer)) return Promise.resolve(false);
    return answer.then((value) => {
      available = Boolean(value);
      return available;
    }, () => {
      available = false;
      return false;
    });
  }

  function speak(data) {
    const text = typeof data.text === "string" ? data.text.slice(0, MAX_TEXT).trim() : "";
    if (text === "") return;
    const lang = typeof data.lang === "string" ? data.lang : DEFAULT_LANG;
    const rate = typeof data.rate === "number" && data.rate > 0 && data.rate <= 2 ? data.rate : DEFAULT_RATE;
    probe().then((speakable) => {
      if (speakable) send("tts_speak", { text, lang, rate });
    });
  }

  function stop() {
    if (available) send("tts_stop", {});
  }

  function answerPing(event) {
    probe().then((speakable) => {
      if (!speakable) return;
      const target = event.source || window;
      const targetOrigin = event.origin === "null" ? "*" : event.origin;
      try {
        target.postMessage({ type: "kovel.tts.pong" }, targetOrigin);
      } catch {
        // The asking window may be gone.
      }
    });
  }

  window.addEventListener("message", (event) => {
    const data = event.data;
    if (!data || typeof data.type !== "string" || !data.type.startsWith(MESSAGE_PREFIX)) return;
    if (!trusted(event.origin)) return;
    switch (data.type) {
      case "kovel.tts.speak":
        speak(data);
        break;
      case "kovel.tts.stop":
        stop();
        break;
      case "kovel.tts.ping":
        answerPing(event);
        break;
    }
  });
})();
