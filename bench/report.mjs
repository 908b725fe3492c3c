// Prints each benchmark beside its baseline: node report.mjs RESULTS_DIR
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const medians = new Map();
for (const file of readdirSync(dir).filter((f) => f.startsWith('bench_') && f.endsWith('.json'))) {
  for (const b of JSON.parse(readFileSync(join(dir, file), 'utf8')).benchmarks) {
    if (b.aggregate_name !== 'median') continue;
    const scale = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[b.time_unit];
    medians.set(b.run_name, { ns: b.real_time * scale, counters: b });
  }
}

const line = (what, ns, baselineWhat, baselineNs) =>
  console.log(`${what}: ${ns.toFixed(1)} ns; ${baselineWhat}: ${baselineNs.toFixed(1)} ns; ratio ${(ns / baselineNs).toFixed(2)}`);

for (const [name, result] of medians) {
  const baseline = medians.get(`${name}_baseline`);
  if (baseline) line(name, result.ns, `${name}_baseline`, baseline.ns);
}

const parse = medians.get('url_parse_corpus');
if (parse) {
  const node = JSON.parse(readFileSync(join(dir, 'url_node.json'), 'utf8'));
  line('url parse, per address', parse.ns / parse.counters.addresses, 'node URL, per address', node.ns_per_address);
}
