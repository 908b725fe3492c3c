// Tells the shell that the page has loaded and painted, so the splash can
// close. A page that marks itself with the opt-out meta element says so
// itself once its first real screen is up.
(() => {
  "use strict";
  const DELAY_MS = 120;

  // Looked up once: the shell's own scripts run before this one.
  const ipc = window.__KOVEL_IPC__;
  if (!ipc || typeof ipc.invoke !== "function" || window.top !== window.self) return;

  function optedOut() {
    return Array.from(document.querySelectorAll("meta")).some((meta) =>
      meta.getAttribute("name") === "kovel-splash" && meta.getAttribute("content") === "manual");
  }

  function signal() {
    try {
      Promise.resolve(ipc.invoke("kovel_app_ready")).catch(() => {});
    } catch {
      // A refusal changes nothing for the page.
    }
  }

  // A hidden page gets no animation frames, and the main window stays hidden
  // until this very signal: there the delay starts at once.
  function afterNextFrame(callback) {
    if (document.visibilityState === "hidden") callback();
    else window.requestAnimationFrame(callback);
  }

  function ready() {
    if (optedOut()) return;
    afterNextFrame(() => window.setTimeout(signal, DELAY_MS));
  }

  if (document.readyState === "complete") ready();
  else window.addEventListener("load", ready, { once: true });
})();
