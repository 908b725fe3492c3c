// The bridge's relay to the shell. The shell runs it in the top frame only,
// in a script world of its own where alone its message handler exists, with
// this page's key and the shell's size limit in place of the placeholders:
// no frame, and no script of the page, can post to the shell but through it,
// and the shell receives only texts. It takes the page interface's calls
// from events on the channel the two share and answers each with one.
(() => {
  "use strict";
  if (window.__KOVEL_RELAY__ || window.top !== window.self) return;
  window.__KOVEL_RELAY__ = true;

  const key = "__KOVEL_BRIDGE_KEY__";
  const limit = Number("__KOVEL_PAYLOAD_LIMIT__");
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovel;
  const callType = "kovel-bridge-call";
  const answerType = "kovel-bridge-answer";
  const offerType = "kovel-bridge-channel";
  let channel = null;

  function asText(reason) {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return String(reason);
  }

  // The shell's reply goes on as the engine gave it.
  function answer(id, reply) {
    channel.dispatchEvent(new MessageEvent(answerType, { data: reply, lastEventId: id }));
  }

  function refuse(id, reason) {
    answer(id, JSON.stringify({ ok: false, value: asText(reason) }));
  }

  // UTF-8 bytes, as the shell receives them: a pair of surrogates is one
  // character of four bytes, a lone one becomes U+FFFD, of three.
  function utf8Length(text) {
    let bytes = 0;
    for (let i = 0; i < text.length; ++i) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) {
        bytes += 1;
      } else if (unit < 0x800) {
        bytes += 2;
      } else if (unit >= 0xd800 && unit < 0xdc00 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        bytes += 4;
        ++i;
      } else {
        bytes += 3;
      }
    }
    return bytes;
  }

  // Counted only where the texts' length leaves the answer open.
  function exceedsLimit(args, data) {
    const units = args.length + data.length;
    if (units > limit) return true;
    if (units * 3 <= limit) return false;
    return utf8Length(args) + utf8Length(data) > limit;
  }

  // A call is "<id> <command>", its arguments' JSON text (or none) and its
  // `data` apart ("" for none). A text past the shell's limit is refused
  // here, as the shell would refuse it, before the engine copies it over.
  function relay(event) {
    if (!handler) return;
    const name = event.origin;
    const space = name.indexOf(" ");
    if (space < 0) return;
    event.preventDefault();
    const id = name.slice(0, space);
    const args = event.data;
    const data = event.lastEventId;
    if (exceedsLimit(typeof args === "string" ? args : "", data)) {
      refuse(id, `the call's arguments exceed ${limit} bytes`);
      return;
    }
    const message = { key, command: name.slice(space + 1) };
    if (typeof args === "string") message.args = args;
    if (data !== "") message.data = data;
    let reply;
    try {
      reply = handler.postMessage(message);
    } catch (error) {
      refuse(id, error);
      return;
    }
    Promise.resolve(reply).then((text) => answer(id, typeof text === "string" ? text : ""),
      (error) => refuse(id, error));
  }

  function useChannel(element) {
    channel = element;
    channel.addEventListener(callType, relay);
  }

  // The channel: see the bridge script, which hands it over the same way.
  const own = document.createElement("span");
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
})();
