// urlpattern-polyfill's reading of URL patterns, the reference for the URL
// pattern tests. Takes the npm modules folder as its argument and reads
//   {tests: [{init, url}], texts: [constructor string, ...]}
// as JSON on standard input; writes
//   {tests: [{matches} | {error}], texts: [{protocol, ..., hash} | {error}]}.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const modules = process.argv[2];
if (!modules) throw new Error("usage: node url_pattern_oracle.mjs NODE_MODULES_DIR");
const entry = pathToFileURL(join(modules, "urlpattern-polyfill", "index.js")).href;
const { URLPattern } = await import(entry);

const components = ["protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"];
const request = JSON.parse(readFileSync(0, "utf8"));

const attempt = (work) => {
  try {
    return work();
  } catch (error) {
    return { error: String(error.message ?? error) };
  }
};

const answer = {
  tests: request.tests.map(({ init, url }) => attempt(() => ({ matches: new URLPattern(init).test(url) }))),
  texts: request.texts.map((text) => attempt(() => {
    const pattern = new URLPattern(text);
    return Object.fromEntries(components.map((component) => [component, pattern[component]]));
  })),
};
process.stdout.write(JSON.stringify(answer));
