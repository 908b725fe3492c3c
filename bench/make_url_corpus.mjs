// Writes a fixed corpus of addresses, one per line, for the URL benchmarks:
// node make_url_corpus.mjs OUT
import { writeFileSync } from 'node:fs';

let seed = 20261231;
const next = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const pick = (list) => list[next(list.length)];

const schemes = ['https', 'http', 'HTTPS', 'wss', 'file', 'kovel-local', 'mailto', 'data'];
const hosts = ['web.kovel.ir', 'pemi.kovel.ir', 'a.b.c.kovel.ir', 'EXAMPLE.com', '127.0.0.1', '0x7f.1',
  '[::1]', '[2001:db8::8a2e:370:7334]', 'xn--mgba3a4f16a.ir', 'bücher.example', 'localhost', '2130706433'];
const paths = ['/', '/app/media-video', '/app/file-manager/a/b/../c', '/%7Euser/./x', '/a%20b/c d',
  '/api/sso/ticket', '/x/y/z/index.html', '\\back\\slash', '/قسمت/دوم'];
const queries = ['', '?standalone=1&sv=1.0.1.20', '?q=a+b&r=%41', '?next=https://web.kovel.ir/app', '?x'];
const fragments = ['', '#top', '#a b', '#%20'];

const lines = [];
for (let i = 0; i < 4000; i++) {
  const scheme = pick(schemes);
  if (scheme === 'mailto') { lines.push(`mailto:user${i}@example.com`); continue; }
  if (scheme === 'data') { lines.push(`data:text/plain,line${i}`); continue; }
  const user = next(10) === 0 ? `user${i}:pw@` : '';
  const port = next(8) === 0 ? `:${next(70000)}` : '';
  const host = scheme === 'file' ? '' : pick(hosts);
  lines.push(`${scheme}://${user}${host}${port}${pick(paths)}${pick(queries)}${pick(fragments)}`);
}
writeFileSync(process.argv[2], lines.join('\n') + '\n');
