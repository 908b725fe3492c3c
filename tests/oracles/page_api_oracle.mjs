// Runs the page API and drag-region scripts in the stand-in page of
// page_env.mjs, over a small tree of elements to press on. Reads
// {page, scripts: [text], elements: [{id, tag, parent?, attributes?, editable?}],
// presses: [{target, button, detail}]} as JSON on standard input and writes
// {groups, presses, errors} on standard output: groups maps each member of
// window.__KOVEL__ to its own enumerable names, presses lists for each press
// the commands it invoked.
import { readFileSync } from "node:fs";
import { createPage } from "./page_env.mjs";

const request = JSON.parse(readFileSync(0, "utf8"));
const log = { calls: [], toShell: [], posted: [], replaced: [], trace: [], console: [], errors: [] };
process.on("unhandledRejection", (reason) => log.errors.push(`unhandled rejection: ${reason}`));
const settle = () => new Promise((resolve) => setImmediate(resolve));

const page = createPage(request.page, log);
const documentListeners = new Map();
page.window.document.addEventListener = (type, callback) => {
  if (!documentListeners.has(type)) documentListeners.set(type, []);
  documentListeners.get(type).push(callback);
};

const elements = new Map();
for (const { id, tag, parent, attributes = [], editable = false } of request.elements ?? []) {
  const names = new Set(attributes);
  elements.set(id, {
    localName: tag,
    isContentEditable: editable,
    get parentElement() { return elements.get(parent) ?? null; },
    hasAttribute: (name) => names.has(name),
  });
}

for (const [index, text] of (request.scripts ?? []).entries()) {
  try {
    page.evaluate(text, `script-${index}.js`);
  } catch (error) {
    log.errors.push(`script ${index} threw: ${error}`);
  }
}
await settle();

const presses = [];
for (const { target, button, detail } of request.presses ?? []) {
  // Through a stand-in object (calls) or through the bridge to the shell (toShell).
  const before = [log.calls.length, log.toShell.length];
  const event = { type: "mousedown", target: elements.get(target), button, detail };
  for (const listener of documentListeners.get("mousedown") ?? []) listener(event);
  await settle();
  presses.push([...log.calls.slice(before[0]), ...log.toShell.slice(before[1])].map((call) => call.command));
}

const api = page.window.__KOVEL__;
const groups = api ? Object.fromEntries(Object.keys(api).map((name) => [name, Object.keys(api[name])])) : null;
process.stdout.write(JSON.stringify({ groups, presses, errors: log.errors }));
