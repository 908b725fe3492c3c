// Sends a window that wandered onto the platform launcher's entry page back to
// its own start address. It must never break a page, so every error ends it
// quietly.
(() => {
  "use strict";
  const KEPT_QUERY_KEYS = ["auth", "next", "redirect", "share", "kovel_sso", "signin", "login", "ticket"];
  const LAUNCHER_ENTRY_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
  const EXEMPT_PANEL = "/app/browser";
  const BOUNCE_KEY = "kovel.scope.bounce";
  const BOUNCE_WINDOW_MS = 15000;
  const BOUNCE_LIMIT = 3;
  const FALLBACK_KEY = "kvb";
  const FALLBACK_LIMIT = 2;

  function parse(address) {
    try {
      return new URL(address);
    } catch {
      return null;
    }
  }

  // Opaque origins all read "null" but are never the same origin.
  const sameOrigin = (a, b) => a.origin !== "null" && a.origin === b.origin;

  function isLauncherEntry(url, start) {
    return sameOrigin(url, start) && LAUNCHER_ENTRY_PATHS.includes(url.pathname);
  }

  // The address to send the window back to, or "" to leave it alone.
  function scopeTarget(startAddress, currentAddress, referrer) {
    const start = parse(startAddress);
    const current = parse(currentAddress);
    if (!start || !current || !sameOrigin(start, current)) return "";
    const panel = /^\/app\/[^/]+/.exec(start.pathname);
    if (!panel) return "";
    const ownPanel = panel[0];
    if (ownPanel === EXEMPT_PANEL) return "";
    if (current.pathname === ownPanel || current.pathname.startsWith(ownPanel + "/")) return "";
    if (KEPT_QUERY_KEYS.some((name) => current.searchParams.has(name))) return "";
    if (isLauncherEntry(current, start)) return start.href;
    const from = referrer ? parse(referrer) : null;
    if (from && isLauncherEntry(from, start)) return start.href;
    return "";
  }

  // Throws when sessionStorage is unusable or holds something that is not JSON.
  function storedBounces() {
    const stored = window.sessionStorage.getItem(BOUNCE_KEY);
    if (stored === null) return 0;
    const record = JSON.parse(stored);
    if (typeof record?.n !== "number" || typeof record?.t !== "number") return 0;
    if (Date.now() - record.t >= BOUNCE_WINDOW_MS) return 0;
    return Math.trunc(record.n);
  }

  function addressBounces(address) {
    const found = new RegExp("[?&]" + FALLBACK_KEY + "=(\\d*)").exec(address);
    return found && found[1] !== "" ? Number(found[1]) : 0;
  }

  function bounceWithoutStorage(target) {
    try {
      const count = addressBounces(window.location.href);
      if (count >= FALLBACK_LIMIT) return;
      const next = new URL(target);
      next.searchParams.set(FALLBACK_KEY, String(count + 1));
      window.location.replace(next.href);
    } catch {
      // Staying is the safe answer.
    }
  }

  // A bounce limit keeps a launcher that sends the window straight back from
  // looping; the record's time is renewed at every bounce.
  function bounce(target) {
    try {
      const count = storedBounces();
      if (count >= BOUNCE_LIMIT) return;
      window.sessionStorage.setItem(BOUNCE_KEY, JSON.stringify({ n: count + 1, t: Date.now() }));
    } catch {
      bounceWithoutStorage(target);
      return;
    }
    window.location.replace(target);
  }

  function referrerOf(page) {
    try {
      return page.referrer || "";
    } catch {
      return "";
    }
  }

  try {
    if (window.__KV_SCOPE_GUARD__) return;
    window.__KV_SCOPE_GUARD__ = true;
    window.__kvScopeTarget = scopeTarget;
    if (window.top !== window.self) return;
    const start = window.__KV_PANEL_URL;
    if (typeof start !== "string" || start === "") return;
    const target = scopeTarget(start, window.location.href, referrerOf(document));
    if (target === "") return;
    bounce(target);
  } catch {
    // Leave the page as it is.
  }
})();
