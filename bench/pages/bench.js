// Shared by the bench pages, which both the shell and the bare program open.

const query = new URLSearchParams(location.search);

// Posts a finding to the loopback platform server, which hands it to the driver.
function report(name, value) {
  return fetch('/result/' + encodeURIComponent(name), {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(value),
  });
}

// In the shell: shows the main window and lets the splash go at once. The
// bare program has shown its window already.
function showAtOnce() {
  const core = window.__KOVEL__ && window.__KOVEL__.core;
  if (!core) return Promise.resolve();
  return Promise.all([core.invoke('kovel_gate_show', {}), core.invoke('kovel_app_ready', {})]);
}
