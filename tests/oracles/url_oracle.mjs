// Node's reading of URLs, the reference for the URL parser tests.
// Reads [{input, base?}] as JSON on standard input and writes, for each case,
// {ok: false} or {ok: true, href, origin, ...} as JSON on standard output.
import { readFileSync } from "node:fs";

const fields = ["href", "origin", "protocol", "username", "password", "host", "hostname",
  "port", "pathname", "search", "hash"];

const cases = JSON.parse(readFileSync(0, "utf8"));
const answers = cases.map(({ input, base }) => {
  let url;
  try {
    url = base === undefined ? new URL(input) : new URL(input, base);
  } catch {
    return { ok: false };
  }
  return Object.fromEntries([["ok", true], ...fields.map((field) => [field, url[field]])]);
});
process.stdout.write(JSON.stringify(answers));
