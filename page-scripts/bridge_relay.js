// The bridge's relay to the shell. The shell runs it in the top frame only,
// in a script world of its own where alone its message handler exists, with
// this page's key in place of the placeholder: no frame, and no script of the
// page, can post to the shell but through it, and the shell receives only
// texts. It takes the page interface's calls from window events and answers
// each with one.
(() => {
  "use strict";
  if (window.__KOVEL_RELAY__ || window.top !== window.self) return;
  window.__KOVEL_RELAY__ = true;

  const key = "__KOVEL_BRIDGE_KEY__";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovel;
  const callEvent = "kovel-bridge-call";
  const answerEvent = "kovel-bridge-answer";

  function asText(reason) {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return String(reason);
  }

  const optionalText = (value) => value === undefined || typeof value === "string";

  function answer(id, reply) {
    window.dispatchEvent(new CustomEvent(answerEvent, { detail: `${id} ${reply}` }));
  }

  function refuse(id, reason) {
    answer(id, JSON.stringify({ ok: false, value: asText(reason) }));
  }

  window.addEventListener(callEvent, (event) => {
    if (!handler) return;
    const call = event.detail;
    if (!call || typeof call !== "object" || !Number.isSafeInteger(call.id)) return;
    event.preventDefault();
    const { id, command, args, data } = call;
    if (typeof command !== "string" || !optionalText(args) || !optionalText(data)) {
      refuse(id, "invalid invoke message");
      return;
    }
    const message = { key, command };
    if (args !== undefined) message.args = args;
    if (data !== undefined) message.data = data;
    let reply;
    try {
      reply = handler.postMessage(message);
    } catch (error) {
      refuse(id, error);
      return;
    }
    Promise.resolve(reply).then((text) => answer(id, typeof text === "string" ? text : ""),
      (error) => refuse(id, error));
  });
})();
