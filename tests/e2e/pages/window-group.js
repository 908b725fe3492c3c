// Shared by the window-group scenario pages: calls through the groups of the
// page API object, and waiting for the main window to be on screen.

// Settles a group method's call into {ok: answer} or {error: rejection}.
function groupCall(group, method, args) {
  const api = window.__KOVEL__ && window.__KOVEL__[group];
  if (!api || !api[method]) return Promise.resolve({error: `no ${group}.${method} on the page API`});
  return api[method](args).then((answer) => ({ok: answer}), (rejection) => ({error: rejection}));
}

const later = (ms) => new Promise((done) => setTimeout(done, ms));

// Until the window is shown and maximised, and then a little longer, for the
// window manager to settle its frame.
async function shownMaximised() {
  for (;;) {
    const visible = await groupCall('window', 'isVisible');
    const maximized = await groupCall('window', 'isMaximized');
    if (visible.ok && maximized.ok) break;
    await later(100);
  }
  await later(500);
}

// The window's state as the page can read it.
async function windowState() {
  const names = ['title', 'innerPosition', 'innerSize', 'outerPosition', 'outerSize', 'isMaximized', 'isMinimized',
                 'isVisible', 'isFullscreen'];
  const answers = await Promise.all(names.map((name) => groupCall('window', name)));
  return Object.fromEntries(names.map((name, i) => [name, answers[i]]));
}
