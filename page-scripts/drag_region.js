// Drag regions: a primary-button press on an element marked
// data-kovel-drag-region, or on one inside it that is not a control, asks the
// shell to start moving the window, and a double press toggles its maximised
// state. The shell injects this after the bridge into the top frame of every
// page.
(() => {
  "use strict";
  const ipc = window.__KOVEL_IPC__;
  if (!ipc) return;
  // Taken now: a page could replace the member later.
  const invoke = ipc.invoke;
  const attribute = "data-kovel-drag-region";
  const controls = new Set(["a", "button", "input", "label", "option", "select", "textarea"]);

  // Whether the press is in a drag region with no control between.
  function inDragRegion(target) {
    for (let node = target; node; node = node.parentElement) {
      if (node.hasAttribute(attribute)) return true;
      if (controls.has(node.localName) || node.isContentEditable) return false;
    }
    return false;
  }

  // A refused call (moving the window is not granted to pages) changes
  // nothing, and there is no one to tell.
  const request = (command) => invoke(command).catch(() => {});

  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !inDragRegion(event.target)) return;
    if (event.detail === 1) request("window:start_dragging");
    else if (event.detail === 2) request("window:internal_toggle_maximize");
  });
})();
