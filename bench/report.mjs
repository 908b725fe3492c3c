// Prints each benchmark beside its baseline: node report.mjs RESULTS_DIR
import { existsSync, readFileSync, readdirSync } from 'node:fs';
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

const line = (what, value, baselineWhat, baselineValue, unit = 'ns') =>
  console.log(`${what}: ${value.toFixed(1)} ${unit}; ${baselineWhat}: ${baselineValue.toFixed(1)} ${unit}; ` +
    `ratio ${(value / baselineValue).toFixed(2)}`);

for (const [name, result] of medians) {
  const baseline = medians.get(`${name}_baseline`);
  if (baseline) line(name, result.ns, `${name}_baseline`, baseline.ns);
}

const parse = medians.get('url_parse_corpus');
if (parse) {
  const node = JSON.parse(readFileSync(join(dir, 'url_node.json'), 'utf8'));
  line('url parse, per address', parse.ns / parse.counters.addresses, 'node URL, per address', node.ns_per_address);
}

const imageMemory = join(dir, 'image_memory.json');
if (existsSync(imageMemory)) {
  const { images, before, rounds } = JSON.parse(readFileSync(imageMemory, 'utf8'));
  rounds.forEach((round, index) => {
    line(`heap in use after creating and releasing ${images} images, round ${index + 1}`, round.after.heap_mib,
      'heap in use before', before.heap_mib, 'MiB');
  });
}

// The whole-program figures, from the driver that runs the shell of a test
// build beside a bare WebKitGTK program.
const wholeProgram = join(dir, 'shell.json');
if (existsSync(wholeProgram)) {
  const { round_trip: trip, startup, idle_memory: memory } = JSON.parse(readFileSync(wholeProgram, 'utf8'));
  for (const figure of ['median', 'p99']) {
    line(`ipc round trip of a no-op command, ${figure}`, trip.shell[`${figure}_ms`] * 1e3,
      `raw script message, ${figure}`, trip.bare[`${figure}_ms`] * 1e3, 'µs');
  }
  line('window read built-in (window:is_maximized), median', trip.shell.window_read_median_ms * 1e3,
    'no-op own command, median', trip.shell.median_ms * 1e3, 'µs');
  line('start-up to the splash', startup.shell.first_window_ms.median,
    'bare webview to its window', startup.bare.first_window_ms.median, 'ms');
  line('start-up to the main window shown', startup.shell.page_shown_ms.median,
    'bare webview to its page loaded', startup.bare.page_shown_ms.median, 'ms');
  line('idle memory of the process tree (PSS)', memory.shell.pss_mib.median,
    'bare webview', memory.bare.pss_mib.median, 'MiB');
}
