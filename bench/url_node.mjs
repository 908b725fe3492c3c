// Parses the corpus with the built-in URL again and again and prints the
// nanoseconds per address: node url_node.mjs CORPUS
import { readFileSync } from 'node:fs';

const corpus = readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean);
let sink = 0;
const round = () => {
  for (const line of corpus) {
    try { sink += new URL(line).href.length; } catch { sink += 1; }
  }
};
for (let i = 0; i < 50; i++) round();  // warm up the JIT
const rounds = 200;
const start = process.hrtime.bigint();
for (let i = 0; i < rounds; i++) round();
const elapsed = Number(process.hrtime.bigint() - start);
console.log(JSON.stringify({ ns_per_address: elapsed / (rounds * corpus.length), sink }));
