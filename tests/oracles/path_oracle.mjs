// Node's POSIX paths, the reference for the path group's text rules.
// Reads [{fn, args}] as JSON on standard input and writes each answer.
import { readFileSync } from "node:fs";
import { posix } from "node:path";

const cases = JSON.parse(readFileSync(0, "utf8"));
process.stdout.write(JSON.stringify(cases.map(({ fn, args }) => posix[fn](...args))));
