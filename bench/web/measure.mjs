// Measures tolvar's page against raylib's program of the same frame (bench/web/raylib_web.cpp),
// and skiff's page (examples/skiff, a game with sprites, sound and text) beside them, in Debian's
// headless Chromium, side by side in one run, in rounds whose order rotates: frames
// presented a second, the page's main-thread busy share of wall time, the renderer processes'
// CPU seconds a second, the first frame presented after navigation, the .wasm's bytes (plain and
// gzipped, as a server's static compression sends it) and the renderer's resident memory.
// Writes every round to docs/bench/web-rounds.json and the summary (ratios tolvar / raylib:
// min, median and max over the rounds) into docs/bench.md's web-compare section.
//
//   node bench/web/measure.mjs BUILD_WEB [--rounds N] [--seconds S] [--docs DIR] [--commit C]
//
// BUILD_WEB is the web build folder (its index.html is tolvar's page, examples/skiff/ skiff's;
// bench/web/ holds raylib's program). The figures are the browser's, whatever the program: a
// frame counts as presented at the first animation frame after the page drew to its WebGL
// context.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";

import { renderSection, replaceSection } from "./summary.mjs";
import { chromium } from "../../tests/web/node_modules/playwright-core/index.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at < 0 ? fallback : args[at + 1];
};
const root = path.resolve(args[0] || "");
const rounds = Number(option("--rounds", 5));
const seconds = Number(option("--seconds", 5));
const docs = option("--docs", "");
const commit = option("--commit", "");
const programs = [
  { name: "tolvar", page: "/index.html", wasm: "tolvar.wasm" },
  { name: "raylib", page: "/bench/web/raylib.html", wasm: "bench/web/raylib_web.wasm" },
  // A real game beside the test scene: sprites, sound and text, on its own page as built.
  { name: "skiff", page: "/examples/skiff/index.html", wasm: "examples/skiff/skiff.wasm" },
];
// The loop probes and the library's floor (bench/web/CMakeLists.txt), where built: context, in
// no ratio.
for (const probe of ["web_probe_floor", "web_probe_blocking", "web_probe_passes"]) {
  if (fs.existsSync(path.join(root, "bench/web", `${probe}.wasm`))) {
    programs.push({ name: probe, page: `/bench/web/${probe}.html`, wasm: `bench/web/${probe}.wasm` });
  }
}
for (const p of programs) {
  if (!fs.existsSync(path.join(root, p.wasm))) {
    console.error(`measure.mjs: no ${path.join(root, p.wasm)} (build it: cmake --build ${root} ` +
      `--target ${p.name === "raylib" ? "raylib_web" : p.name})`);
    process.exit(1);
  }
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".css": "text/css", ".png": "image/png" };
const page = script => `<!doctype html><canvas id="canvas" width="640" height="480"></canvas><script>
var Module = { canvas: document.getElementById("canvas"), print: t => console.log(t) };
</script><script src="${script}.js"></script>`;
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const generated = /^\/bench\/web\/(raylib|web_probe_\w+)\.html$/.exec(name);
  if (generated) {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end(page(generated[1] === "raylib" ? "raylib_web" : generated[1]));
    return;
  }
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise(r => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}`;

// Counts presented frames from the page's own side: a WebGL draw, then an animation frame.
const probe = () => {
  const s = (window.__tolvarFrames = { first: null, frames: 0, drew: false });
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    for (const f of ["drawArrays", "drawElements", "blitFramebuffer"]) {
      const original = C.prototype[f];
      if (!original) continue;
      C.prototype[f] = function (...a) {
        s.drew = true;
        return original.apply(this, a);
      };
    }
  }
  const tick = () => {
    if (s.drew) {
      s.drew = false;
      s.frames++;
      if (s.first === null) s.first = performance.now();
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};

const browser = await chromium.launch({ executablePath: "/usr/lib/chromium/chromium",
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
const systemInfo = await browser.newBrowserCDPSession();
const renderers = async () => {
  const { processInfo } = await systemInfo.send("SystemInfo.getProcessInfo");
  return new Map(processInfo.filter(p => p.type === "renderer").map(p => [p.id, p.cpuTime]));
};
const residentKiB = pid => {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
    return m ? Number(m[1]) : null;
  } catch {
    return null;
  }
};

async function measureOnce(p) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const tab = await context.newPage();
  await tab.addInitScript(probe);
  const cdp = await context.newCDPSession(tab);
  await cdp.send("Performance.enable");
  await tab.goto(origin + p.page);
  const deadline = Date.now() + 30000;
  let first = null;
  while (first === null && Date.now() < deadline) {
    await tab.waitForTimeout(50);
    first = await tab.evaluate(() => window.__tolvarFrames.first);
  }
  if (first === null) throw new Error(`${p.name}: no frame presented within 30 s`);
  await tab.waitForTimeout(1000);
  const sample = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const task = metrics.find(m => m.name === "TaskDuration").value;
    return { wall: Date.now() / 1000, task, cpu: await renderers(),
      frames: await tab.evaluate(() => window.__tolvarFrames.frames) };
  };
  const a = await sample();
  await tab.waitForTimeout(seconds * 1000);
  const b = await sample();
  // The page's renderer is the one that worked meanwhile; the others idle or belong to no tab.
  let pid = null;
  let cpu = 0;
  let most = -1;
  for (const [id, t] of b.cpu) {
    const d = t - (a.cpu.get(id) ?? 0);
    cpu += d;
    if (d > most) {
      most = d;
      pid = id;
    }
  }
  const wall = b.wall - a.wall;
  const round = { program: p.name, firstFrameMs: Math.round(first),
    fps: (b.frames - a.frames) / wall, busyShare: (b.task - a.task) / wall,
    rendererCpuPerSecond: cpu / wall, rendererRssKiB: residentKiB(pid) };
  await context.close();
  return round;
}

const all = [];
for (let r = 0; r < rounds; r++) {
  for (let i = 0; i < programs.length; i++) {
    const p = programs[(i + r) % programs.length];
    all.push({ round: r, ...(await measureOnce(p)) });
  }
}
await browser.close();
server.close();
// A figure the browser did not give is a broken measurement, not a zero.
const broken = all.filter(r => !(r.fps > 0) || ![r.busyShare, r.rendererCpuPerSecond].every(Number.isFinite) ||
  !(r.rendererRssKiB > 0));
if (broken.length) {
  console.error(`measure.mjs: rounds without every figure: ${JSON.stringify(broken)}`);
  process.exit(1);
}

const sizes = Object.fromEntries(programs.map(p => {
  const wasm = fs.readFileSync(path.join(root, p.wasm));
  return [p.name, { wasmBytes: wasm.length, wasmGzipBytes: zlib.gzipSync(wasm).length }];
}));
const result = { commit, seconds, sizes, rounds: all };
const lines = renderSection(result);
console.log(lines.join("\n"));
if (docs) {
  fs.mkdirSync(path.join(docs, "bench"), { recursive: true });
  fs.writeFileSync(path.join(docs, "bench", "web-rounds.json"), JSON.stringify(result, null, 1) + "\n");
  const md = path.join(docs, "bench.md");
  fs.writeFileSync(md, replaceSection(fs.readFileSync(md, "utf8"), "web-compare", lines));
  console.log(`wrote ${md} and ${path.join(docs, "bench", "web-rounds.json")}`);
}
