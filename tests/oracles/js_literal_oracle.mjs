// Node's reading of script string literals, the reference for js_string.
// Reads {literals: [text]} or {unprintable: true} as JSON on standard input.
// For literals it writes {values: [{ok: true, value} | {ok: false, error}]},
// each literal read as an expression of strict code; for unprintable it
// writes {ranges: [[first, last]]}, the code points that are controls, format
// characters, separators other than the space, private use or
// noncharacters, less the four that have short escapes (\0 \t \n \r).
import { readFileSync } from "node:fs";

const request = JSON.parse(readFileSync(0, "utf8"));

function read(literal) {
  try {
    return { ok: true, value: new Function(`"use strict"; return (${literal});`)() };
  } catch (error) {
    return { ok: false, error: String(error) };
  }
}

function unprintableRanges() {
  const unprintable = /[\p{Cc}\p{Cf}\p{Co}\p{Zl}\p{Zp}\p{Zs}\p{Noncharacter_Code_Point}]/u;
  const shortEscapes = new Set([0x00, 0x09, 0x0a, 0x0d, 0x20]);
  const ranges = [];
  for (let c = 0; c <= 0x10ffff; ++c) {
    if ((c >= 0xd800 && c <= 0xdfff) || shortEscapes.has(c) || !unprintable.test(String.fromCodePoint(c))) continue;
    const last = ranges[ranges.length - 1];
    if (last && last[1] === c - 1) last[1] = c;
    else ranges.push([c, c]);
  }
  return ranges;
}

const answer = request.unprintable ? { ranges: unprintableRanges() } : { values: request.literals.map(read) };
process.stdout.write(JSON.stringify(answer));
