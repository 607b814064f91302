// Measures the browser build's two loops (bench/web/CMakeLists.txt) in Debian's headless
// Chromium, alternating, for docs/bench.md: the program's size (plain and gzipped, as a server
// sends it), when its first frame is drawn after navigation, and its frames a second over 5 s.
//
//   node bench/web/measure.mjs BUILD_WEB/bench/web [ROUNDS]
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";

import { chromium } from "../../tests/web/node_modules/playwright-core/index.mjs";

const dir = path.resolve(process.argv[2]);
const rounds = Number(process.argv[3] || 3);
const programs = ["web_probe_blocking", "web_probe_passes"];
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const page = p => `<!doctype html><canvas id="canvas"></canvas><script>
var Module = { canvas: document.getElementById("canvas"), print: t => console.log(t) };
</script><script src="${p}.js"></script>`;

const server = http.createServer((req, res) => {
  const name = new URL(req.url, "http://x").pathname.slice(1);
  if (name.endsWith(".html")) {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end(page(name.replace(/\.html$/, "")));
    return;
  }
  const file = path.join(dir, path.basename(name));
  if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise(r => server.listen(0, "127.0.0.1", r));
const browser = await chromium.launch({ executablePath: "/usr/lib/chromium/chromium",
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });

const results = Object.fromEntries(programs.map(p => [p, []]));
for (let r = 0; r < rounds; r++) {
  for (const p of programs) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const tab = await context.newPage();
    const lines = [];
    tab.on("console", m => lines.push(m.text()));
    await tab.goto(`http://127.0.0.1:${server.address().port}/${p}.html`);
    const deadline = Date.now() + 30000;
    while (!lines.some(l => l.includes("frames in")) && Date.now() < deadline) await tab.waitForTimeout(100);
    const first = lines.map(l => /first frame at (\d+) ms/.exec(l)).find(Boolean);
    const count = lines.map(l => /(\d+) frames in (\d+) ms/.exec(l)).find(Boolean);
    if (!first || !count) throw new Error(`${p}: no figures; console: ${lines.slice(-5)}`);
    results[p].push({ first: Number(first[1]), fps: (1000 * Number(count[1])) / Number(count[2]) });
    await context.close();
  }
}
await browser.close();
server.close();

const median = v => [...v].sort((a, b) => a - b)[v.length >> 1];
console.log("| loop | .wasm | .wasm gzipped | .js | first frame after navigation (ms) | frames a second |");
console.log("|---|---|---|---|---|---|");
for (const p of programs) {
  const wasm = fs.readFileSync(path.join(dir, `${p}.wasm`));
  const js = fs.statSync(path.join(dir, `${p}.js`)).size;
  const rs = results[p];
  console.log(`| ${p.replace("web_probe_", "")} | ${wasm.length} | ${zlib.gzipSync(wasm, { level: 9 }).length} | ${js} | ` +
    `${median(rs.map(x => x.first))} (${rs.map(x => x.first).join(", ")}) | ` +
    `${median(rs.map(x => x.fps)).toFixed(1)} (${rs.map(x => x.fps.toFixed(1)).join(", ")}) |`);
}
