// Runs injected page scripts in the stand-in page of page_env.mjs.
// Reads {page, scripts: [text], steps: [step], globals: [name]} as JSON on
// standard input, evaluates the scripts in order, runs the steps, and writes
// what happened as JSON on standard output. Steps:
//   {message: {data, origin, source: "other"|"self"|"none"|"gone"}}
//   {messages: [message]}: delivered one after another in the same moment
//   {load: true} {frame: true} {timers: true} {install: "api"|"ipc", label}
//   {call: "dotted.path" | "$kept", args: [...], keep?: name}: a result; an
//     argument {$handler: name, throws?} is a function that records what it
//     gets (and then throws)
//   {scan: text}: a result listing the paths from window to a value holding the text
import { readFileSync } from "node:fs";
import { createPage, laterAnswers } from "./page_env.mjs";

const request = JSON.parse(readFileSync(0, "utf8"));
// errors: what went wrong in the run itself; console: what the page logged.
const log = { calls: [], toShell: [], posted: [], replaced: [], trace: [], handled: [], console: [], errors: [],
  fetched: [] };
const page = createPage(request.page, log);
const results = [];
process.on("unhandledRejection", (reason) => log.errors.push(`unhandled rejection: ${reason}`));
const kept = {};

// A turn of the loop, and more while answers that come later are owed.
const settle = async () => {
  do await new Promise((resolve) => setImmediate(resolve));
  while (laterAnswers.pending > 0);
};
const isThenable = (value) => value !== null && (typeof value === "object" || typeof value === "function") &&
  typeof value.then === "function";

function argument(value) {
  if (value === null || typeof value !== "object" || !("$handler" in value)) return value;
  return (received) => {
    log.handled.push({ handler: value.$handler, argument: received });
    if (value.throws) throw new Error(`${value.$handler} failed`);
  };
}

function resolvePath(path) {
  if (path.startsWith("$")) return { target: undefined, value: kept[path.slice(1)] };
  let target;
  let value = page.window;
  for (const name of path.split(".")) {
    target = value;
    value = value?.[name];
  }
  return { target, value };
}

function call({ call: path, args = [], keep }) {
  const result = {};
  results.push(result);
  const done = (status, value) => {
    Object.assign(result, { status, value, type: typeof value });
    if (keep) kept[keep] = value;
  };
  try {
    const { target, value: fn } = resolvePath(path);
    const value = fn.apply(target, args.map(argument));
    if (!isThenable(value)) return done("returned", value);
    result.status = "pending";
    value.then((resolved) => done("resolved", resolved), (reason) => done("rejected", reason));
  } catch (error) {
    done("threw", String(error));
  }
}

function scan(needle) {
  const found = [];
  const seen = new Set();
  const visit = (value, path) => {
    if (typeof value === "string") {
      if (value.includes(needle)) found.push(path);
      return;
    }
    if (value === null || (typeof value !== "object" && typeof value !== "function") || seen.has(value)) return;
    seen.add(value);
    if (typeof value === "function" && Function.prototype.toString.call(value).includes(needle)) found.push(path);
    for (const name of Reflect.ownKeys(value)) {
      const descriptor = Reflect.getOwnPropertyDescriptor(value, name);
      const label = `${path}.${String(name)}`;
      if ("value" in descriptor) visit(descriptor.value, label);
      else for (const accessor of [descriptor.get, descriptor.set]) visit(accessor, label);
    }
  };
  visit(page.window, "window");
  results.push({ status: "returned", value: found, type: "object" });
}

for (const [index, text] of (request.scripts ?? []).entries()) {
  try {
    page.evaluate(text, `script-${index}.js`);
  } catch (error) {
    log.errors.push(`script ${index} threw: ${error}`);
  }
}
await settle();

for (const step of request.steps ?? []) {
  const name = Object.keys(step)[0];
  if (name !== "call" && name !== "scan") log.trace.push(name);
  if (step.message) page.deliver(step.message);
  else if (step.messages) step.messages.forEach(page.deliver);
  else if (step.load) page.load();
  else if (step.frame) page.runFrames();
  else if (step.timers) page.runTimers();
  else if (step.install) page.install(step.install, step.label);
  else if (step.call) call(step);
  else if (step.scan) scan(step.scan);
  else throw new Error(`unknown step ${JSON.stringify(step)}`);
  await settle();
}

const globals = Object.fromEntries((request.globals ?? []).map((name) => {
  const value = page.window[name];
  return [name, typeof value === "function" ? "function" : value ?? null];
}));
process.stdout.write(JSON.stringify({ ...log, results, globals, storage: page.storedItems() }));
