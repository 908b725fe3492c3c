// Answers the app-store page's install messages: downloads the chosen
// installer with the page's credentials, feeds it to the shell's app-store
// slot in base64 blocks and has it run silently, reporting state and
// progress back. Only the page's own window and origin are listened to and
// replied to.
(() => {
  "use strict";
  if (window.__KOVEL_BODRIN_BRIDGE_INSTALLED__) return;

  const PLATFORM_DOMAIN = "__KOVEL_PLATFORM_DOMAIN__";
  const FLUSH_BYTES = 2 * 1024 * 1024;
  const BLOCK_BYTES = 512 * 1024;
  const ENCODE_RUN = 32768;
  const PROGRESS_MS = 500;
  const CATALOGUE_SLACK = 4096;

  const page = new URL(window.location.href);
  if (!/^\/app\/bodrin-desktop(\/|$)/.test(page.pathname)) return;

  function shellInvoke() {
    const api = window.__KOVEL__;
    if (api && api.core && typeof api.core.invoke === "function") return (c, a) => api.core.invoke(c, a);
    const ipc = window.__KOVEL_IPC__;
    if (ipc && typeof ipc.invoke === "function") return (c, a) => ipc.invoke(c, a);
    return null;
  }
  if (!shellInvoke()) return;
  window.__KOVEL_BODRIN_BRIDGE_INSTALLED__ = true;

  const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
  // Anchored, on the resolved address: no other host can hide the domain in
  // its own name, path or user part.
  const KOVEL_ADDRESS = new RegExp("^https://([a-z0-9-]+\\.)*" + escapeRegExp(PLATFORM_DOMAIN) + "/", "i");

  const jobs = new Map();

  function call(command, args) {
    const invoke = shellInvoke();
    if (!invoke) return Promise.reject(new Error("no shell"));
    try {
      return Promise.resolve(invoke(command, args ?? {}));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function asText(error) {
    if (error && typeof error.message === "string") return error.message;
    return String(error);
  }

  function reply(fields) {
    try {
      window.postMessage(Object.assign({ kovelBodrinReply: 1 }, fields), page.origin);
    } catch {
      // Nothing to tell anyone.
    }
  }

  const state = (key, value, more) => reply(Object.assign({ op: "state", key, state: value }, more));
  const positive = (value) => (typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0);

  function fileName(address, key) {
    const segment = address.split("?")[0].split("/").pop();
    let name = segment;
    try {
      name = decodeURIComponent(segment);
    } catch {
      // A malformed escape stays as it is; the shell's name rule cleans it.
    }
    return name === "" ? key + ".exe" : name;
  }

  // The engine's own encoder where it has one (the same text, without a
  // string of the bytes in between); else built from runs of bytes, then
  // encoded at once: runs encoded one by one would put padding inside the
  // block, where the shell stops reading.
  function base64(block) {
    if (typeof block.toBase64 === "function") return block.toBase64();
    let binary = "";
    for (let i = 0; i < block.length; i += ENCODE_RUN) {
      binary += String.fromCharCode.apply(null, block.subarray(i, i + ENCODE_RUN));
    }
    return btoa(binary);
  }

  // The pieces of one flush, joined in a buffer that the download keeps, so
  // that no flush leaves one of its own behind for the collector; a lone
  // piece is taken as it is.
  function joiner() {
    let room = new Uint8Array(0);
    return (pieces, length) => {
      if (pieces.length === 1) return pieces[0];
      if (room.length < length) room = new Uint8Array(length);
      let at = 0;
      for (const piece of pieces) {
        room.set(piece, at);
        at += piece.byteLength;
      }
      return room.subarray(0, length);
    };
  }

  // One read may hand over far more than a block (the engine joins what
  // arrived while the page was busy), so the shell gets it in blocks of at
  // most BLOCK_BYTES, each call within its argument limit. The next block is
  // encoded and sent while the shell takes the one before, at most two in
  // flight and in order; every answer has come before the next read.
  async function flush(joined) {
    let previous = null;
    for (let from = 0; from < joined.length; from += BLOCK_BYTES) {
      const answer = call("kovel_bodrin_chunk", { data: base64(joined.subarray(from, from + BLOCK_BYTES)) });
      // Awaited below; a failure of the one before must not leave it unheard.
      answer.catch(() => {});
      if (previous) await previous;
      previous = answer;
    }
    await previous;
  }

  async function download(key, job, address, request) {
    const signal = job.controller ? job.controller.signal : undefined;
    const response = await fetch(address, { credentials: "include", signal });
    if (!response.ok || !response.body) throw new Error("download " + response.status);
    let lastTime = Date.now();
    const announced = Number(response.headers.get("Content-Length"));
    const expected = Number.isFinite(announced) && announced > 0 ? announced : positive(request.size);
    await call("kovel_bodrin_begin", { filename: fileName(address, key), total: expected === 0 ? null : expected });

    const reader = response.body.getReader();
    const join = joiner();
    let pieces = [];
    let buffered = 0;
    let count = 0;
    let lastCount = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (job.cancelled) throw new Error("cancelled");
      pieces.push(value);
      buffered += value.byteLength;
      count += value.byteLength;
      const now = Date.now();
      if (now - lastTime >= PROGRESS_MS) {
        const rate = ((count - lastCount) * 1000) / (now - lastTime);
        reply({ op: "progress", key, received: count, total: expected, rate });
        lastTime = now;
        lastCount = count;
      }
      if (buffered >= FLUSH_BYTES) {
        await flush(join(pieces, buffered));
        pieces = [];
        buffered = 0;
      }
    }
    if (buffered > 0) await flush(join(pieces, buffered));
    reply({ op: "progress", key, received: count, total: expected === 0 ? count : expected, rate: 0 });
    return count;
  }

  async function runJob(key, job, address, request) {
    state(key, "downloading");
    try {
      const count = await download(key, job, address, request);
      state(key, "verifying");
      const catalogue = positive(request.size);
      if (catalogue !== 0 && Math.abs(count - catalogue) > CATALOGUE_SLACK) {
        throw new Error("size differs from the catalogue");
      }
      state(key, "installing");
      const answer = await call("kovel_bodrin_install", { kind: request.kind ?? null });
      jobs.delete(key);
      if (answer && answer.exit === 0) {
        state(key, "installed", { path: typeof answer.path === "string" ? answer.path : "" });
      } else {
        const code = answer && answer.exit !== undefined ? answer.exit : "?";
        state(key, "failed", { reason: "installer exit " + code });
      }
    } catch (error) {
      const cancelled = job.cancelled;
      if (jobs.get(key) === job) jobs.delete(key);
      if (job.controller) job.controller.abort();
      call("kovel_bodrin_cancel").catch(() => {});
      state(key, cancelled ? "cancelled" : "failed", { reason: asText(error) });
    }
  }

  function install(request) {
    const key = request.key;
    let address = request.url;
    try {
      address = new URL(String(request.url), page.href).href;
    } catch {
      // Left as it was; the address test below refuses it.
    }
    if (typeof address !== "string" || !KOVEL_ADDRESS.test(address)) {
      state(key, "failed", { reason: "not a Kovel address" });
      return;
    }
    // The shell holds one download at a time: a second job would write into
    // the first one's file.
    if (jobs.size > 0) {
      state(key, "failed", { reason: "another install is in progress" });
      return;
    }
    const job = { cancelled: false, controller: typeof AbortController === "function" ? new AbortController() : null };
    jobs.set(key, job);
    runJob(key, job, address, request);
  }

  function cancel(key) {
    const job = jobs.get(key);
    if (!job) return;
    job.cancelled = true;
    if (job.controller) job.controller.abort();
  }

  function installed(id) {
    call("kovel_bodrin_installed").then(
      (apps) => reply({ op: "installed", id, apps: Array.isArray(apps) ? apps : [] }),
      () => reply({ op: "installed", id, apps: [] }));
  }

  function launch(id, path) {
    const text = path === undefined || path === null ? "" : String(path);
    call("kovel_bodrin_launch", { path: text }).then(
      () => reply({ op: "launched", id }),
      (error) => reply({ op: "launched", id, error: asText(error) }));
  }

  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== page.origin) return;
    const data = event.data;
    if (!data || typeof data !== "object" || data.kovelBodrin !== 1) return;
    switch (data.op) {
      case "hello":
        reply({ op: "hello", ok: true });
        break;
      case "installed":
        installed(data.id);
        break;
      case "launch":
        launch(data.id, data.path);
        break;
      case "cancel":
        cancel(data.key);
        break;
      case "install":
        install(data);
        break;
    }
  });
  reply({ op: "hello", ok: true });
})();
