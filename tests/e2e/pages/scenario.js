// Shared by the scenario pages: call a command and post what came back.

// Settles a command call into {ok: answer} or {error: rejection}.
function settle(name, args) {
  const core = window.__KOVEL__ && window.__KOVEL__.core;
  if (!core) return Promise.resolve({error: 'no page API on this page'});
  return core.invoke(name, args).then((answer) => ({ok: answer}), (rejection) => ({error: rejection}));
}

// Posts a finding to the test platform server, which hands it to the test.
function report(name, value) {
  return fetch('/result/' + encodeURIComponent(name), {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(value === undefined ? null : value),
  });
}
