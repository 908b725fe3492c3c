// Prints each benchmark beside its baseline: node report.mjs RESULTS_DIR
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
// The median of each benchmark's repetitions, and for those that give them
// the worst (max) and best (min) repetition.
const medians = new Map();
const worst = new Map();
const best = new Map();
const aggregates = { median: medians, max: worst, min: best };
for (const file of readdirSync(dir).filter((f) => f.startsWith('bench_') && f.endsWith('.json'))) {
  for (const b of JSON.parse(readFileSync(join(dir, file), 'utf8')).benchmarks) {
    const into = aggregates[b.aggregate_name];
    if (!into) continue;
    const scale = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[b.time_unit];
    into.set(b.run_name, { ns: b.real_time * scale, counters: b });
  }
}

// Every figure becomes a row of the one table printed at the end. An aim is
// [comparison, ratio]: '≥' and '≤' bound the ratio, '≈' keeps it within a
// tenth of the ratio given; [comparison, bound, unit] bounds the figure itself.
const rows = [];
const line = (what, value, baselineWhat, baselineValue, unit = 'ns', aim = null) =>
  rows.push({ what, value, baselineWhat, baselineValue, unit, aim });

const meets = ([comparison, bound, unit], ratio, value) => {
  const figure = unit ? value : ratio;
  return comparison === '≥' ? figure >= bound : comparison === '≤' ? figure <= bound
    : Math.abs(figure - bound) <= bound / 10;
};

// The aims of the figures that are a time beside the baseline's time.
const timeAims = [['security_scan_1TiB_sparse', ['≤', 2]], ['fm_list_', ['≤', 1.5]], ['fm_', ['≤', 2]], ['sysmon_processes_', ['≤', 1]], ['invoke_noop', ['≤', 3]],
  ['other_window_call_while_blocked', ['≤', 2]]];
const timeAim = (name) => timeAims.find(([prefix]) => name.startsWith(prefix))?.[1] ?? null;

for (const [name, result] of medians) {
  const baseline = medians.get(`${name}_baseline`);
  if (baseline) line(name, result.ns, `${name}_baseline`, baseline.ns, 'ns', timeAim(name));
}

// A folder's listing: the main thread's part, the answer's hand-over to the
// page included, beside ls and beside its aim; the peak memory of building
// the answer and its envelope beside the answer's size. Hold and memory must
// meet their aims in every repetition: the worst is held to the aim, the
// best shown beside it.
for (const [size, holdAimMs] of [['100k', 50], ['1M', 500]]) {
  const listing = medians.get(`fm_list_${size}`);
  const ls = medians.get(`fm_list_${size}_baseline`);
  if (!listing || !ls) continue;
  const what = `fm_list of ${size} entries`;
  line(`${what}, main-thread hold`, listing.counters.hold_ns / 1e6, 'ls -la of the same folder', ls.ns / 1e6, 'ms');
  const repetitions = [['worst', worst], ['best', best]];
  for (const [repetition, figures] of repetitions) {
    const hold = figures.get(`fm_list_${size}`);
    if (hold) line(`${what}, main-thread hold, ${repetition} repetition`, hold.counters.hold_ns / 1e6,
      `the aim, ${holdAimMs} ms`, holdAimMs, 'ms', ['≤', 1]);
  }
  for (const [repetition, figures] of repetitions) {
    const memory = figures.get(`fm_list_${size}_memory`);
    if (memory) line(`${what}, peak memory, ${repetition} repetition`, memory.counters.peak_bytes / 2 ** 20,
      'the answer\'s size', memory.counters.answer_bytes / 2 ** 20, 'MiB', ['≤', 2]);
  }
}

// A snapshot's latency percentiles beside those of plain reads of its files.
const snapshot = medians.get('sysmon_snapshot');
const plainReads = medians.get('sysmon_snapshot_baseline');
if (snapshot && plainReads) {
  for (const p of ['p50_us', 'p99_us'])
    line(`sysmon_snapshot ${p}`, snapshot.counters[p], `plain reads ${p}`, plainReads.counters[p], 'us');
}

// Processor time of one GPU sampler round, measured by hand per round.
const round = medians.get('sysmon_gpu_round_cpu/manual_time');
const walk = medians.get('sysmon_gpu_round_cpu_baseline/manual_time');
if (round && walk)
  line('GPU sampler round, processor time', round.ns / 1e3, 'bare walk of /proc/*/fd', walk.ns / 1e3, 'us');

const parse = medians.get('url_parse_corpus');
if (parse) {
  const node = JSON.parse(readFileSync(join(dir, 'url_node.json'), 'utf8'));
  line('url parse, per address', parse.ns / parse.counters.addresses, 'node URL, per address', node.ns_per_address);
}

// Chunk ingest as a throughput, and a 2 MiB chunk as the time the main
// thread is held.
const perSecond = (name) => medians.get(name)?.counters.bytes_per_second / 1e6;
for (const size of ['4KiB', '64KiB', '2MiB']) {
  const name = `update_chunk_${size}`;
  if (medians.has(name)) line(`kovel_update_chunk ingest, ${size} chunks`, perSecond(name),
    'plain append of the same bytes', perSecond(`${name}_baseline`), 'MB/s', size === '4KiB' ? null : ['≥', 0.5]);
}
if (medians.has('update_chunk_2MiB')) {
  line('main-thread stall per 2 MiB update chunk', medians.get('update_chunk_2MiB').ns / 1e6,
    'plain append of 2 MiB', medians.get('update_chunk_2MiB_baseline').ns / 1e6, 'ms', ['≤', 5]);
}
if (medians.has('base64_decode_chunk_2MiB')) {
  line('base64 chunk decoder', perSecond('base64_decode_chunk_2MiB'),
    'memcpy of the decoded bytes', perSecond('base64_decode_chunk_2MiB_baseline'), 'MB/s');
}

const storeDownload = join(dir, 'store_download.json');
if (existsSync(storeDownload)) {
  const { bridge, fetch_only: fetchOnly } = JSON.parse(readFileSync(storeDownload, 'utf8')).store_download;
  const mib = Math.round(bridge.bytes / 2 ** 20);
  line(`${mib} MiB app-store download through the page bridge`, bridge.mb_per_s,
    'the same file fetched and read in the page alone', fetchOnly.mb_per_s, 'MB/s', ['≥', 0.8]);
  line('peak memory of the UI process during it (PSS)', bridge.peak_mib.ui, 'before it', bridge.before_mib.ui, 'MiB');
  line('peak memory of the web process during it (PSS)', bridge.peak_mib.web, 'before it', bridge.before_mib.web, 'MiB',
    ['≤', 1.5]);
  line('peak memory of the web process during it (PSS)', bridge.peak_mib.web,
    'during the page\'s fetch alone', fetchOnly.peak_mib.web, 'MiB', ['≤', 1.3]);
}

// The kinds of terminal text, in their order in bench/terminal_text.h, by their keys there.
const texts = [['plain', 'plain text'], ['colour', 'text with colour escapes'], ['persian_cjk', 'Persian and CJK text']];
// The terminal in process: its events beside raw reads, a typed byte's echo
// beside a raw one and beside a no-op command, a spawn beside a raw one.
texts.forEach(([, text], kind) => {
  const events = medians.get(`BM_PtyData/${kind}/real_time`);
  const raw = medians.get(`BM_RawRead/${kind}/real_time`);
  if (events && raw) line(`64 MiB of ${text} through pty-data`, events.counters.bytes_per_second / 1e6,
    'raw 16 KiB reads of the terminal', raw.counters.bytes_per_second / 1e6, 'MB/s', ['≥', 0.5]);
});
const echo = medians.get('BM_PtyEcho/real_time');
if (echo) {
  for (const figure of ['p50_us', 'p99_us']) {
    line(`echo of a typed byte through pty_write and pty-data, ${figure}`, echo.counters[figure],
      'raw write, poll and read', medians.get('BM_RawEcho/real_time').counters[figure], 'µs');
    line(`echo of a typed byte through pty_write and pty-data, ${figure}`, echo.counters[figure],
      'no-op command round trip', medians.get('BM_NoopCommand/real_time').counters[figure], 'µs');
  }
}
const spawn = medians.get('BM_PtySpawnToFirstByte/real_time');
if (spawn) line('spawn to the first pty-data', spawn.ns / 1e3, 'raw open and start to the first byte',
  medians.get('BM_RawSpawnToFirstByte/real_time').ns / 1e3, 'µs');

const yes = medians.get('BM_YesIntoASlowPage/iterations:1/real_time');
if (yes) line(`peak resident memory while yes prints into a page slow to take its events (${yes.counters.events} events)`,
  yes.counters.peak_kib, 'before', yes.counters.before_kib, 'KiB');

const terminalPage = join(dir, 'terminal_page.json');
if (existsSync(terminalPage)) {
  const { terminal_output: output, terminal_memory: memory } = JSON.parse(readFileSync(terminalPage, 'utf8'));
  for (const [key, text] of texts) {
    line(`64 MiB of ${text} through pty-data into a page`, output[key].page.mb_per_s,
      'raw 16 KiB reads of the terminal', output[key].raw.mb_per_s, 'MB/s', ['≥', 0.5]);
  }
  line('peak memory of the UI process under yes into a slow page (PSS)', memory.slow_yes.peak_mib.ui,
    'with a shell that prints nothing', memory.idle.peak_mib.ui, 'MiB');
  line('peak memory of the web process under yes into a slow page (PSS)', memory.slow_yes.peak_mib.web,
    'with a shell that prints nothing', memory.idle.peak_mib.web, 'MiB');
}

const imageMemory = join(dir, 'image_memory.json');
if (existsSync(imageMemory)) {
  const { images, before, rounds } = JSON.parse(readFileSync(imageMemory, 'utf8'));
  rounds.forEach((round, index) => {
    line(`heap in use after creating and releasing ${images} images, round ${index + 1}`, round.after.heap_mib,
      'heap in use before', before.heap_mib, 'MiB', ['≈', 1]);
  });
}

// Wall-clock throughput: the baseline's reading happens in a child process.
const wallPerSecond = (name) => medians.get(name).counters.bytes / medians.get(name).ns * 1e3;
if (medians.has('security_scan_1GiB')) {
  line('security scan of about 1 GiB, warm cache', wallPerSecond('security_scan_1GiB'),
    'cat of the same files to /dev/null', wallPerSecond('security_scan_1GiB_baseline'), 'MB/s', ['≥', 0.5]);
}
// All of the scan's time is what the main thread would hold if av_scan ran there.
const scanHold = medians.get('security_scan_1GiB_main_thread_hold/iterations:3/manual_time');
if (scanHold) {
  line('main-thread hold of an av_scan of about 1 GiB', scanHold.ns / 1e3, 'the same scan on the calling thread',
    medians.get('security_scan_1GiB').ns / 1e3, 'µs', ['≤', 1000, 'µs']);
}
const securityMemory = join(dir, 'security_memory.json');
if (existsSync(securityMemory)) {
  const figures = JSON.parse(readFileSync(securityMemory, 'utf8'));
  for (const [operation, what] of [['scan', 'tree scan'], ['download_check', 'download check'],
    ['quarantine', 'quarantine, its copy and a restore']]) {
    const { before_mib: before, peak_mib: peak } = figures[operation];
    line(`peak resident memory of a ${what} of a 2 GiB sparse file`, peak, 'before it', before, 'MiB', ['≈', 1]);
  }
  if (figures.descriptors?.after_1100 !== undefined) {
    line('open descriptors after 1,100 quarantines', figures.descriptors.after_1100, 'after 10',
      figures.descriptors.after_10, 'fds', ['≤', 1]);
  }
}

// The whole-program figures, from the driver that runs the shell of a test
// build beside a bare WebKitGTK program.
const wholeProgram = join(dir, 'shell.json');
if (existsSync(wholeProgram)) {
  const { round_trip: trip, event_round_trip: events, refused_huge_call: huge, startup, idle_memory: memory } =
    JSON.parse(readFileSync(wholeProgram, 'utf8'));
  for (const figure of ['median', 'p99']) {
    line(`ipc round trip of a no-op command, ${figure}`, trip.shell[`${figure}_ms`] * 1e3,
      `raw script message, ${figure}`, trip.bare[`${figure}_ms`] * 1e3, 'µs', ['≤', figure === 'median' ? 1.2 : 1.5]);
  }
  line('ipc round trip of a no-op command, median of 100-call batches', trip.shell.batch_median_ms * 1e3,
    'raw script message, the same', trip.bare.batch_median_ms * 1e3, 'µs', ['≤', 1.2]);
  line('window read built-in (window:is_maximized), median', trip.shell.window_read_median_ms * 1e3,
    'no-op own command, median', trip.shell.median_ms * 1e3, 'µs', ['≤', 1.2]);
  line('10k event round trips under 10k calls in flight', events.under_load_ms,
    'the same round trips alone', events.alone_ms, 'ms', ['≤', 2]);
  line('rise of the UI process\'s peak resident memory, a foreign page\'s refused 400 MiB call', huge.rise_mb,
    'its peak before the call', huge.before_mb, 'MB', ['≤', 100, 'MB']);
  line('start-up to the splash', startup.shell.first_window_ms.median,
    'bare webview to its window', startup.bare.first_window_ms.median, 'ms', ['≤', 1.15]);
  line('start-up to the main window shown', startup.shell.page_shown_ms.median,
    'bare webview to its page loaded', startup.bare.page_shown_ms.median, 'ms', ['≤', 1.15]);
  line('idle memory of the process tree (PSS)', memory.shell.pss_mib.median,
    'bare webview', memory.bare.pss_mib.median, 'MiB', ['≤', 1.1]);
}

const header = ['figure', 'value', 'baseline', 'baseline value', 'ratio', 'aim', 'met'];
const table = rows.map(({ what, value, baselineWhat, baselineValue, unit, aim }) => {
  const ratio = value / baselineValue;
  return [what, `${value.toFixed(1)} ${unit}`, baselineWhat, `${baselineValue.toFixed(1)} ${unit}`, ratio.toFixed(2),
    aim ? [aim[0], aim[1], ...aim.slice(2)].join(' ') : '', aim ? (meets(aim, ratio, value) ? 'yes' : 'no') : ''];
});
const widths = header.map((title, column) => Math.max(title.length, ...table.map((row) => row[column].length)));
const print = (cells) => console.log(`| ${cells.map((cell, column) => cell.padEnd(widths[column])).join(' | ')} |`);
print(header);
print(widths.map((width) => '-'.repeat(width)));
table.forEach(print);
