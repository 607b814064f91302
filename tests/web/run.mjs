// The browser build's end-to-end cases, in Debian's headless Chromium driven by playwright-core,
// each on a page served from 127.0.0.1: the picture pixel-exact at zooms 1-4, on a HiDPI screen
// and full-screen; the overlay read back; the keys; errors shown on the page; drift; a gamepad
// plugged in while a game runs; sound and PNG images; skiff's sprite, sound, text and gamepad,
// and its tab before a gesture.
//
//   node tests/web/run.mjs --build BUILD_WEB [--page DIR] [--drift DIR] [--skiff DIR] [--only NAME]
//
// --build is the web build folder (cmake --preset web): the program's page, tolvar.js and
// .wasm, examples/drift/ and examples/skiff/. --page takes the program from another folder
// instead (the web zip unpacked), --drift drift's page and --skiff skiff's (their web zips
// unpacked). A case that fails runs again alone, once; every case that needed it is named
// at the end and appended to $TOLVAR_RETRIED_FILE.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

import { chromium } from "playwright-core";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const CHROMIUM = "/usr/lib/chromium/chromium";
const FILE_PACKAGER = "/usr/share/emscripten/tools/file_packager.py";
const SCREEN = { width: 800, height: 600 };

// What the test scene draws (game/Overlay.cpp, game/Game.cpp).
const BACKGROUND = [0, 20, 40];
const FRAME = [200, 200, 100];
const BLACK = [0, 0, 0];
const OVERLAY = [ // logical x, y (negative: from the bottom), colour
  [4, 2, [250, 250, 250]], [4, 16, [0, 250, 250]], [4, 26, [0, 250, 250]],
  [4, -14, [200, 100, 80]], [180, -14, [200, 100, 180]],
];
// What drift draws.
const DRIFT_SPRITE = [240, 160, 40];

// -- the suite's bitmap font: each 6x9 glyph encodes its character code ---------------------

const GLYPH_W = 6, GLYPH_H = 9, FIRST = 32, LAST = 126;

function glyph(code) {
  const rows = Array.from({ length: GLYPH_H }, () => Array(GLYPH_W).fill(false));
  if (code === FIRST) return rows;
  const bits = code - FIRST;
  for (let y = 0; y < GLYPH_H; y++) rows[y][0] = true;
  for (let b = 0; b < 7; b++) {
    if ((bits >> b) & 1) for (const x of [2, 3, 4]) rows[1 + b][x] = true;
  }
  return rows;
}

// The font as a 32-bit TGA (read without an image library, which the web build lacks).
function fontTga() {
  const count = LAST - FIRST + 1;
  const w = 1 + count * (GLYPH_W + 1), h = GLYPH_H + 2;
  const px = Array.from({ length: h }, () => Array(w).fill([255, 255, 0, 255]));
  for (let i = 0; i < count; i++) {
    const g = glyph(FIRST + i), x0 = 1 + i * (GLYPH_W + 1);
    for (let y = 0; y < GLYPH_H; y++) {
      for (let x = 0; x < GLYPH_W; x++) px[1 + y][x0 + x] = g[y][x] ? [255, 255, 255, 255] : [0, 0, 0, 0];
    }
  }
  const header = Buffer.alloc(18);
  header[2] = 2; // uncompressed true colour
  header.writeUInt16LE(w, 12);
  header.writeUInt16LE(h, 14);
  header[16] = 32;
  header[17] = 0x28; // 8 alpha bits, rows top to bottom
  const body = Buffer.alloc(w * h * 4);
  let i = 0;
  for (const row of px) for (const [r, g, b, a] of row) { body[i++] = b; body[i++] = g; body[i++] = r; body[i++] = a; }
  return Buffer.concat([header, body]);
}

function decodeGlyph(cell) {
  if (!cell.some(r => r.some(Boolean))) return " ";
  if (!cell.every(r => r[0])) return "?";
  let code = 0;
  for (let b = 0; b < 7; b++) {
    const r = cell[1 + b];
    if (r[2] && r[3] && r[4]) code |= 1 << b;
    else if (r[2] || r[3] || r[4]) return "?";
  }
  const c = FIRST + code;
  return c <= LAST && JSON.stringify(cell) === JSON.stringify(glyph(c)) ? String.fromCharCode(c) : "?";
}

// A line drawn with the font in `colour` at logical (lx, ly) of a logical image.
function readText(img, lx, ly, colour, width) {
  let text = "";
  for (let i = 0; i < Math.floor(width / GLYPH_W); i++) {
    const cell = [];
    for (let y = 0; y < GLYPH_H; y++) {
      const row = [];
      for (let x = 0; x < GLYPH_W; x++) row.push(same(img.get(lx + i * GLYPH_W + x, ly + y), colour));
      cell.push(row);
    }
    text += decodeGlyph(cell);
  }
  return text.trimEnd();
}

// -- pixels -------------------------------------------------------------------------------

class Image {
  // `alpha`, where the image has it: one byte a pixel.
  constructor(width, height, rgb, alpha = null) { Object.assign(this, { width, height, rgb, alpha }); }
  get(x, y) {
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return null;
    const i = (y * this.width + x) * 3;
    return [this.rgb[i], this.rgb[i + 1], this.rgb[i + 2]];
  }
  opacity(x, y) { return this.alpha ? this.alpha[y * this.width + x] : 255; }
}

function same(a, b) { return a !== null && a[0] === b[0] && a[1] === b[1] && a[2] === b[2]; }

// Chromium's screenshots and the games' sprites: 8-bit RGB or RGBA, not interlaced.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), kind = buf.toString("ascii", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4); type = data[9];
      if (data[8] !== 8 || (type !== 2 && type !== 6) || data[12] !== 0) {
        throw new Error(`unexpected PNG format: depth ${data[8]}, type ${type}, interlace ${data[12]}`);
      }
    } else if (kind === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height * 3);
  const alpha = type === 6 ? Buffer.alloc(width * height) : null;
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let p = 0;
      if (f === 1) p = a; else if (f === 2) p = b; else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; x++) line.copy(out, (y * width + x) * 3, x * bpp, x * bpp + 3);
    if (alpha) for (let x = 0; x < width; x++) alpha[y * width + x] = line[x * bpp + 3];
    prev = line;
  }
  return new Image(width, height, out, alpha);
}

// The logical image in a device-pixel shot whose (ox, oy) shows logical (0, 0), each logical
// pixel an s x s block; problems name every block that is not one colour.
function logicalImage(shot, ox, oy, s, W, H) {
  const rgb = Buffer.alloc(W * H * 3);
  const problems = [];
  for (let ly = 0; ly < H; ly++) {
    for (let lx = 0; lx < W; lx++) {
      const p = shot.get(ox + lx * s, oy + ly * s);
      if (p === null) { problems.push(`logical (${lx}, ${ly}) lies outside the shot`); return { problems }; }
      for (let dy = 0; dy < s; dy++) {
        for (let dx = 0; dx < s; dx++) {
          if (!same(shot.get(ox + lx * s + dx, oy + ly * s + dy), p) && problems.length < 5) {
            problems.push(`logical (${lx}, ${ly}) is not one colour at device (${ox + lx * s + dx}, ${oy + ly * s + dy})`);
          }
        }
      }
      rgb.set(p, (ly * W + lx) * 3);
    }
  }
  return { image: new Image(W, H, rgb), problems };
}

function readOverlay(img) {
  return OVERLAY.map(([x, y, colour]) => readText(img, x, y >= 0 ? y : img.height + y, colour, img.width - x));
}

function expectedOverlay(pos, size, W) {
  const texts = ["<currentMonitor> 0", `<Window Pos> ${pos[0]} , ${pos[1]}`,
    `<Window Size> ${size[0]} , ${size[1]}`, "<Alt + Enter> FULLSCREEN", "<Alt + 1/2/3/4> WINDOWED"];
  return texts.map((t, i) => t.slice(0, Math.floor((W - OVERLAY[i][0]) / GLYPH_W)).trimEnd());
}

// What is wrong with a logical frame of the test scene, against the one at zoom 1 where given:
// the outline on the top row and left column (the rectangle the WebGL fault drops), the
// background inside, and every pixel outside the overlay's two changing lines as at zoom 1.
function sceneProblems(img, reference) {
  const problems = [];
  for (let x = 0; x < img.width; x++) if (!same(img.get(x, 0), FRAME)) { problems.push(`top row (${x}, 0) is ${img.get(x, 0)}, want the outline ${FRAME}`); break; }
  for (let y = 0; y < img.height; y++) if (!same(img.get(0, y), FRAME)) { problems.push(`left column (0, ${y}) is ${img.get(0, y)}, want the outline ${FRAME}`); break; }
  for (const [x, y] of [[1, 1], [img.width - 2, img.height >> 1], [img.width >> 1, 40]]) {
    if (!same(img.get(x, y), BACKGROUND)) problems.push(`(${x}, ${y}) is ${img.get(x, y)}, want the background ${BACKGROUND}`);
  }
  if (reference) {
    const changing = y => (y >= 16 && y < 16 + GLYPH_H) || (y >= 26 && y < 26 + GLYPH_H);
    let differ = 0, first = "";
    for (let y = 0; y < img.height; y++) {
      if (changing(y)) continue;
      for (let x = 0; x < img.width; x++) {
        if (!same(img.get(x, y), reference.get(x, y))) { if (!differ++) first = `(${x}, ${y}) is ${img.get(x, y)}, at zoom 1 ${reference.get(x, y)}`; }
      }
    }
    if (differ) problems.push(`${differ} logical pixels differ from zoom 1, first ${first}`);
  }
  return problems;
}

// -- the page -----------------------------------------------------------------------------

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".ico": "image/x-icon", ".css": "text/css" };

// `headers` go with every response (a Content-Security-Policy); `types` replace the usual media
// types by extension.
function serve(root, headers = {}, types = {}) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.resolve(root, rel);
    if (!file.startsWith(path.resolve(root) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    const type = { ...TYPES, ...types }[path.extname(file)] || "application/octet-stream";
    res.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store", ...headers });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A folder with the program's page and its files, config.ini and `files` (name: content)
// packed for the program as its page packs them.
function pageFolder(from, program, config, files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tolvar-web-"));
  for (const f of ["index.html", `${program}.js`, `${program}.wasm`, `${program}-page.js`, `${program}-page.css`]) fs.copyFileSync(path.join(from, f), path.join(dir, f));
  for (const f of fs.readdirSync(from)) if (/\.(png|ico)$/.test(f)) fs.copyFileSync(path.join(from, f), path.join(dir, f));
  if (config === null) {
    for (const f of [`${program}-files.js`, `${program}-files.data`]) fs.copyFileSync(path.join(from, f), path.join(dir, f));
    return dir;
  }
  const stage = fs.mkdtempSync(path.join(os.tmpdir(), "tolvar-files-"));
  const args = [FILE_PACKAGER, `${program}-files.data`, "--preload"];
  for (const [name, content] of Object.entries({ "config.ini": config, ...files })) {
    fs.mkdirSync(path.dirname(path.join(stage, name)), { recursive: true });
    fs.writeFileSync(path.join(stage, name), content);
    args.push(`${path.join(stage, name)}@/${name}`);
  }
  execFileSync("python3", [...args, `--js-output=${program}-files.js`], { cwd: dir, stdio: "pipe" });
  fs.rmSync(stage, { recursive: true });
  return dir;
}

function testConfig({ W = 320, H = 240, zoom = 2, extra = "" } = {}) {
  return `title = tolvar\n[Screen]\nmonitor = 0\nfullscreen = 0\nzoom = ${zoom}\nscreenW = ${W}\nscreenH = ${H}\n${extra}` +
    "[Style]\nmainFont = font.tga\nsizeFont = 9\n";
}

class Page {
  // `init`: a function or a list of them, run in the page before its own scripts.
  static async open(browser, dir, { scale = 1, init = [], headers = {}, types = {} } = {}) {
    const p = new Page();
    p.dir = dir;
    p.server = await serve(dir, headers, types);
    p.context = await browser.newContext({ viewport: SCREEN, screen: SCREEN, deviceScaleFactor: scale });
    for (const script of [init].flat()) await p.context.addInitScript(script);
    p.page = await p.context.newPage();
    p.console = [];
    p.page.on("console", m => p.console.push(m.text()));
    p.page.on("pageerror", e => p.console.push(`page error: ${e.message}`));
    await p.page.goto(`http://127.0.0.1:${p.server.address().port}/index.html`);
    return p;
  }
  async close() {
    await this.context.close();
    await new Promise(r => this.server.close(r));
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
  state() {
    return this.page.evaluate(() => {
      const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, left: r.left + window.scrollX, top: r.top + window.scrollY,
        cssW: r.width, cssH: r.height, fullscreen: !!document.fullscreenElement,
        status: document.getElementById("status").textContent, exit: document.body.dataset.exitStatus ?? null,
        log: document.getElementById("log").textContent };
    });
  }
  // Device pixels of the whole viewport.
  async shot() { return decodePng(await this.page.screenshot({ scale: "device", fullPage: true })); }
  // Held as long as a player's tap (0.1 s): the game reads the keyboard's state once a frame.
  async keys(...names) {
    for (const n of names) await this.page.keyboard.down(n);
    await this.page.waitForTimeout(100);
    for (const n of names.reverse()) await this.page.keyboard.up(n);
  }
}

async function waitFor(what, probe, ok, timeout = 30000) {
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    last = await probe();
    if (ok(last)) return last;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; last seen: ${describe(last)}`);
    await new Promise(r => setTimeout(r, 100));
  }
}

function describe(v) {
  return JSON.stringify(v, (k, x) => (x instanceof Image ? `[${x.width}x${x.height} image]` : x)).slice(0, 600);
}

function check(cond, message) { if (!cond) throw new Error(message); }

// Waits until the canvas is W*zoom x H*zoom and shows the scene at that zoom, every logical
// pixel a block of zoom x (device pixel ratio) device pixels, and the overlay naming the canvas.
async function waitWindowed(p, W, H, zoom, scale, reference) {
  const seen = await waitFor(`the scene at zoom ${zoom}`, async () => {
    const st = await p.state();
    if (st.exit !== null) throw new Error(`the game ended (${st.exit}): ${st.status}`);
    if (st.w !== W * zoom || st.h !== H * zoom) return { st, problems: [`canvas ${st.w}x${st.h}`] };
    const shot = await p.shot();
    const s = zoom * Math.max(1, Math.floor(scale));
    const got = logicalImage(shot, Math.round(st.left * scale), Math.round(st.top * scale), s, W, H);
    if (got.problems.length) return { st, problems: got.problems };
    const problems = sceneProblems(got.image, reference);
    const overlay = readOverlay(got.image);
    const want = expectedOverlay([Math.round(st.left), Math.round(st.top)], [st.w, st.h], W);
    if (JSON.stringify(overlay) !== JSON.stringify(want)) problems.push(`the overlay reads ${JSON.stringify(overlay)}, want ${JSON.stringify(want)}`);
    return { st, image: got.image, problems };
  }, v => v.problems.length === 0);
  check(Math.abs(seen.st.cssW * scale - W * zoom * Math.max(1, Math.floor(scale))) < 0.01,
    `the canvas is ${seen.st.cssW} CSS pixels wide at device pixel ratio ${scale}`);
  return seen.image;
}

// -- the cases ----------------------------------------------------------------------------

const CASES = {};
function webCase(name, fn) { CASES[name] = fn; }

webCase("picture_at_every_zoom", async (env) => {
  // At device pixel ratio 1 and 2; the zoom-1 frame is the reference of the others.
  for (const scale of [1, 2]) {
    const p = await Page.open(env.browser, pageFolder(env.program, "tolvar", testConfig({ zoom: 1 }), { "font.tga": fontTga() }), { scale });
    try {
      const reference = await waitWindowed(p, 320, 240, 1, scale, null);
      for (const k of [3, 4, 2, 1]) {
        await p.keys("Alt", `Digit${k}`);
        await waitWindowed(p, 320, 240, k, scale, reference);
      }
      const warned = p.console.filter(l => /feedback loop/i.test(l));
      check(!warned.length, `WebGL reported: ${warned[0]}`);
    } finally { await p.close(); }
  }
});

// A host's strict policy: scripts, styles and everything else from the page's own origin only,
// no inline script or style, no eval; WebAssembly compiled from what the page fetched.
const STRICT_CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

webCase("strict_content_security_policy", async (env) => {
  // Every refusal the policy makes, collected from the first script on.
  const init = () => {
    window.__refused = [];
    document.addEventListener("securitypolicyviolation",
      e => window.__refused.push(`${e.violatedDirective} ${e.blockedURI || "inline"}`));
  };
  const p = await Page.open(env.browser, pageFolder(env.program, "tolvar", testConfig({ zoom: 2 }), { "font.tga": fontTga() }),
    { init, headers: { "Content-Security-Policy": STRICT_CSP } });
  try {
    await waitWindowed(p, 320, 240, 2, 1, null);
    // The page's style applied: the canvas scaled without smoothing, from its stylesheet.
    const rendering = await p.page.evaluate(() => getComputedStyle(document.getElementById("canvas")).imageRendering);
    check(["pixelated", "crisp-edges"].includes(rendering), `the canvas's image-rendering is ${rendering}: the page's style did not apply`);
    await p.keys("Escape");
    const end = await waitFor("the game to end", () => p.state(), s => s.exit !== null, 10000);
    check(end.exit === "0", `exit status ${end.exit}: ${end.status}`);
    const refused = await p.page.evaluate(() => window.__refused);
    check(!refused.length, `the policy refused: ${refused.join("; ")}`);
  } finally { await p.close(); }
});

// The page compiles the program's code while its scripts load; a server that sends the .wasm
// under another media type still gets the game (compiled from the bytes), one without it an
// error that names it, and a page of a game's own without the preload its program's own loader.
webCase("program_code_served_badly", async (env) => {
  const rows = [
    { label: "the .wasm as application/octet-stream", types: { ".wasm": "application/octet-stream" }, runs: true },
    { label: "no .wasm on the server", remove: "tolvar.wasm", runs: false },
    { label: "a page without the .wasm's preload", unpreload: true, runs: true },
  ];
  for (const row of rows) {
    const dir = pageFolder(env.program, "tolvar", testConfig({ zoom: 2 }), { "font.tga": fontTga() });
    if (row.remove) fs.rmSync(path.join(dir, row.remove));
    if (row.unpreload) {
      const html = path.join(dir, "index.html");
      const text = fs.readFileSync(html, "utf8");
      const without = text.replace(/<link rel="preload"[^>]*type="application\/wasm"[^>]*>\n/, "");
      check(without !== text, `${row.label}: index.html has no .wasm preload to take out`);
      fs.writeFileSync(html, without);
    }
    const p = await Page.open(env.browser, dir, { types: row.types || {} });
    try {
      if (row.runs) {
        await waitWindowed(p, 320, 240, 2, 1, null);
        await p.keys("Escape");
        const end = await waitFor(`${row.label}: the game to end`, () => p.state(), s => s.exit !== null, 10000);
        check(end.exit === "0", `${row.label}: exit status ${end.exit}: ${end.status}`);
      } else {
        const end = await waitFor(`${row.label}: the page to say why`, () => p.state(), s => s.exit !== null, 10000);
        check(end.exit === "abort" && end.status.includes("tolvar.wasm") && end.status.includes("404"),
          `${row.label}: exit ${end.exit}, status "${end.status}"`);
      }
    } finally { await p.close(); }
  }
});

webCase("fullscreen_and_back", async (env) => {
  const W = 320, H = 240;
  const p = await Page.open(env.browser, pageFolder(env.program, "tolvar", testConfig({ zoom: 2 }), { "font.tga": fontTga() }));
  try {
    const reference = await waitWindowed(p, W, H, 2, 1, null);
    await p.keys("Alt", "Enter");
    // The largest whole scale that fits the 800x600 screen, centred; the bars black.
    const s = Math.min(Math.floor(SCREEN.width / W), Math.floor(SCREEN.height / H));
    const ox = (SCREEN.width - W * s) >> 1, oy = (SCREEN.height - H * s) >> 1;
    await waitFor("the scene full-screen", async () => {
      const st = await p.state();
      if (!st.fullscreen || st.w !== SCREEN.width || st.h !== SCREEN.height) return [`canvas ${st.w}x${st.h}, full-screen ${st.fullscreen}`];
      const shot = await p.shot();
      const got = logicalImage(shot, ox, oy, s, W, H);
      if (got.problems.length) return got.problems;
      const problems = sceneProblems(got.image, reference);
      let bars = 0;
      for (let y = 0; y < shot.height; y++) {
        for (let x = 0; x < shot.width; x++) {
          const inside = x >= ox && x < ox + W * s && y >= oy && y < oy + H * s;
          if (!inside && !same(shot.get(x, y), BLACK)) bars++;
        }
      }
      if (bars) problems.push(`${bars} bar pixels are not black`);
      const overlay = readOverlay(got.image), want = expectedOverlay([0, 0], [SCREEN.width, SCREEN.height], W);
      if (JSON.stringify(overlay) !== JSON.stringify(want)) problems.push(`the overlay reads ${JSON.stringify(overlay)}, want ${JSON.stringify(want)}`);
      return problems;
    }, problems => problems.length === 0);
    await p.keys("Alt", "Enter");
    await waitWindowed(p, W, H, 2, 1, reference);
    check(!(await p.state()).fullscreen, "still full-screen");
  } finally { await p.close(); }
});

webCase("keys_end_the_game", async (env) => {
  // Escape ends it as finished; Space through the error path, which the page shows.
  for (const [key, exit, status] of [["Escape", "0", /^The game has ended\.$/],
    ["Space", "1", /stopped with an error \(exit status 1\):\n> > Error in Update TolvarGame ! \n> > Error in Loop TolvarGame ! $/]]) {
    const p = await Page.open(env.browser, pageFolder(env.program, "tolvar", testConfig(), { "font.tga": fontTga() }));
    try {
      await waitWindowed(p, 320, 240, 2, 1, null);
      await p.keys(key);
      const st = await waitFor(`the page to say the game ended after ${key}`, () => p.state(), s => s.exit !== null, 10000);
      check(st.exit === exit, `${key}: exit status ${st.exit}, want ${exit}`);
      check(status.test(st.status), `${key}: the page says ${JSON.stringify(st.status)}`);
      check(/> - Game ! /.test(st.log), `${key}: the log panel lacks the game's release: ${JSON.stringify(st.log)}`);
    } finally { await p.close(); }
  }
});

webCase("bad_config_shown_on_the_page", async (env) => {
  const rows = [
    ["a missing key", testConfig().replace("screenW = 320\n", ""), "config.ini: missing key 'screenW' of section [Screen]"],
    ["a frame rate that is no number", testConfig({ extra: "frameRate = fast\n" }), "config.ini: key 'frameRate' of section [Screen] must be a whole number"],
    ["a font that is not there", testConfig().replace("font.tga", "nowhere.ttf"), "font 'nowhere.ttf' cannot be read"],
    ["an icon that is no PNG", testConfig({ extra: "" }) + "icon = font.tga\n", "(key 'icon' of section [Style] in config.ini)"],
  ];
  for (const [label, config, message] of rows) {
    const p = await Page.open(env.browser, pageFolder(env.program, "tolvar", config, { "font.tga": fontTga() }));
    try {
      const st = await waitFor(`the page to show the error for ${label}`, () => p.state(), s => s.exit !== null, 20000);
      check(st.exit === "1", `${label}: exit status ${st.exit}`);
      check(st.status.includes(message), `${label}: the page says ${JSON.stringify(st.status)}, want ${JSON.stringify(message)}`);
      // Nothing started: the canvas keeps the size a page gives a canvas it never drew on.
      check(st.w === 300 && st.h === 150, `${label}: the canvas is ${st.w}x${st.h}`);
      check(p.console.some(l => l.includes(message)), `${label}: the console lacks the error`);
    } finally { await p.close(); }
  }
});

webCase("page_as_built", async (env) => {
  // The program's own config.ini and font, as packed with it.
  const p = await Page.open(env.browser, pageFolder(env.program, "tolvar", null));
  try {
    const seen = await waitFor("the scene at its configured size", async () => {
      const st = await p.state();
      if (st.exit !== null) throw new Error(`the game ended: ${st.status}`);
      if (st.w !== 640 || st.h !== 480 || st.status !== "Running") return { st, problems: [`canvas ${st.w}x${st.h}, ${st.status}`] };
      const img = logicalImage(await p.shot(), Math.round(st.left), Math.round(st.top), 2, 320, 240);
      return { st, problems: img.problems.length ? img.problems : sceneProblems(img.image, null) };
    }, v => v.problems.length === 0);
    check(p.console.some(l => l.startsWith("> + Window !")), `the console lacks the log: ${p.console.slice(0, 5)}`);
    check(/> \+ Window ! /.test(seen.st.log), "the log panel lacks the log");
    const icon = await p.page.evaluate(() => document.querySelector("link[rel~=icon]")?.href ?? null);
    check(icon !== null, "the page names no icon");
    const res = await p.page.request.get(icon);
    check(res.ok() && (await res.body()).subarray(1, 4).toString() === "PNG", `the page's icon ${icon}: ${res.status()}`);
    await p.keys("Escape");
    const end = await waitFor("the game to end", () => p.state(), s => s.exit !== null, 10000);
    check(end.exit === "0", `exit status ${end.exit}`);
  } finally { await p.close(); }
});

webCase("drift_as_built", async (env) => {
  if (!env.drift) throw new Error("no drift build given");
  // drift's own config.ini and tolvar's font, packed once with it (tolvar_game): its canvas
  // at the configured size, the sprite drawn, no other program's files fetched.
  const ini = fs.readFileSync(path.join(HERE, "..", "..", "examples", "drift", "config.ini"), "utf8");
  const value = key => Number(new RegExp(`^${key}\\s*=\\s*(\\d+)`, "m").exec(ini)[1]);
  const W = value("screenW"), H = value("screenH"), zoom = value("zoom");
  const p = await Page.open(env.browser, pageFolder(env.drift, "drift", null));
  try {
    const st = await waitFor(`drift's ${W * zoom}x${H * zoom} canvas with its sprite`, async () => {
      const st = await p.state();
      if (st.exit !== null) throw new Error(`drift ended: ${st.status}`);
      if (st.w !== W * zoom || st.h !== H * zoom || st.status !== "Running") return null;
      const shot = await p.shot();
      for (let y = 0; y < st.h; y += zoom) {
        for (let x = 0; x < st.w; x += zoom) {
          if (same(shot.get(Math.round(st.left) + x, Math.round(st.top) + y), DRIFT_SPRITE)) return st;
        }
      }
      return null;
    }, v => v !== null);
    check(/> \+ Window ! /.test(st.log), "the log panel lacks the log");
    const title = await p.page.title();
    check(title === "drift", `the page's title is ${JSON.stringify(title)}`);
    const fetched = await p.page.evaluate(() => performance.getEntriesByType("resource").map(e => e.name.split("/").pop()));
    const packs = fetched.filter(n => n.endsWith(".data"));
    check(JSON.stringify(packs) === JSON.stringify(["drift-files.data"]), `the page fetched the packs ${packs}`);
    await p.keys("Escape");
    const end = await waitFor("drift to end", () => p.state(), s => s.exit !== null, 10000);
    check(end.exit === "0", `exit status ${end.exit}`);
  } finally { await p.close(); }
});

webCase("drift_moves_by_time", async (env) => {
  if (!env.drift) throw new Error("no drift build given");
  const W = 256, H = 144, zoom = 2, speed = 48;
  const config = `title = drift\n[Screen]\nmonitor = 0\nfullscreen = 0\nzoom = ${zoom}\nscreenW = ${W}\nscreenH = ${H}\n` +
    `[Style]\nmainFont = font.tga\nsizeFont = 9\n[Drift]\nspeed = ${speed}\n`;
  const p = await Page.open(env.browser, pageFolder(env.drift, "drift", config, { "font.tga": fontTga() }));
  try {
    const st = await waitFor("drift's canvas", () => p.state(), s => s.exit !== null || (s.w === W * zoom && s.h === H * zoom));
    check(st.exit === null, `drift ended: ${st.status}`);
    // The sprite's left edge in logical pixels where it shows whole (16 wide), fitted against
    // the middle of each shot's time, over 2.5 s: the same measure as on the desktop.
    const loop = W + 16, samples = [];
    const t0 = Date.now();
    while (Date.now() < t0 + 2500 || samples.length < 6) {
      check(Date.now() < t0 + 15000, `the sprite showed whole in only ${samples.length} shots`);
      const before = Date.now(), shot = await p.shot(), after = Date.now();
      const row = Math.round(st.top) + (H >> 1) * zoom, xs = [];
      for (let lx = 0; lx < W; lx++) if (same(shot.get(Math.round(st.left) + lx * zoom, row), DRIFT_SPRITE)) xs.push(lx);
      if (xs.length !== 16 || xs[15] - xs[0] !== 15) continue; // entering or leaving at an edge
      let x = xs[0];
      if (samples.length && x < samples[samples.length - 1][1] - loop / 2) x += loop * Math.round((samples[samples.length - 1][1] - x) / loop);
      samples.push([(before + after) / 2000, x]);
    }
    const mt = samples.reduce((a, q) => a + q[0], 0) / samples.length, mx = samples.reduce((a, q) => a + q[1], 0) / samples.length;
    const got = samples.reduce((a, q) => a + (q[0] - mt) * (q[1] - mx), 0) / samples.reduce((a, q) => a + (q[0] - mt) ** 2, 0);
    check(Math.abs(got - speed) <= 0.15 * speed, `the sprite moves ${got.toFixed(1)} logical pixels a second, want ${speed}`);
    await p.keys("Escape");
    const end = await waitFor("drift to end", () => p.state(), s => s.exit !== null, 10000);
    check(end.exit === "0", `exit status ${end.exit}`);
  } finally { await p.close(); }
});

// A scripted navigator.getGamepads, set before the page's scripts run: headless Chromium has no
// pads. window.tolvarPads holds what it answers; a pad is plugged in and out with the events the
// browser would send.
const SCRIPTED_GAMEPADS = () => {
  window.tolvarPads = [];
  Object.defineProperty(Navigator.prototype, "getGamepads", { value: () => window.tolvarPads.slice(), configurable: true });
  window.tolvarPlug = (id) => {
    const pad = { id, index: 0, connected: true, mapping: "standard", timestamp: performance.now(),
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
    window.tolvarPads[0] = pad;
    const e = new Event("gamepadconnected");
    e.gamepad = pad;
    window.dispatchEvent(e);
  };
  window.tolvarButton = (b, pressed) => {
    const pad = window.tolvarPads[0];
    pad.buttons[b] = { pressed, touched: pressed, value: pressed ? 1 : 0 };
    pad.timestamp = performance.now() + 1;
  };
  window.tolvarUnplug = () => {
    const pad = window.tolvarPads[0];
    pad.connected = false;
    window.tolvarPads[0] = null;
    const e = new Event("gamepaddisconnected");
    e.gamepad = pad;
    window.dispatchEvent(e);
  };
};

webCase("gamepad_plugged_in_while_running", async (env) => {
  if (!env.inputLog) throw new Error("no input-log build given");
  const p = await Page.open(env.browser, pageFolder(env.inputLog, "tolvar_input_log", testConfig(), { "font.tga": fontTga() }),
    { init: SCRIPTED_GAMEPADS });
  try {
    const log = async (what, re) => (await waitFor(what, () => p.state(), s => s.exit !== null || re.test(s.log), 15000)).log;
    const started = await log("the game to run", /> \+ Window ! /);
    check(!/gamepad/.test(started), `a gamepad before one was plugged in: ${JSON.stringify(started)}`);
    await p.page.evaluate(() => window.tolvarPlug("tolvar web pad"));
    const plugged = await log("the pad's line in the log", /> gamepad 0 connected: .+\n/);
    check(/> gamepad 0 connected: .+\n/.test(plugged), `the log lacks the pad: ${JSON.stringify(plugged)}`);
    // Button 0 of the standard mapping is A, the library's gamepad button 0.
    await p.page.evaluate(() => window.tolvarButton(0, true));
    await log("pad 0's press in the log", /> pad 0 pressed 0\n/);
    await p.page.evaluate(() => window.tolvarButton(0, false));
    await log("pad 0's release in the log", /> pad 0 released 0\n/);
    await p.page.evaluate(() => window.tolvarUnplug());
    const gone = await log("the pad's removal in the log", /> gamepad 0 disconnected: .+\n/);
    const order = ["> gamepad 0 connected: ", "> pad 0 pressed 0\n", "> pad 0 released 0\n", "> gamepad 0 disconnected: "].map(l => gone.indexOf(l));
    check(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), `the log, out of order: ${JSON.stringify(gone)}`);
    await p.keys("Escape");
    const end = await waitFor("the game to end", () => p.state(), s => s.exit !== null, 10000);
    check(end.exit === "0", `exit status ${end.exit}: ${end.status}`);
  } finally { await p.close(); }
});

// A tap on the Web Audio callbacks SDL plays through, set before the page's scripts run:
// window.tap counts the callbacks that gave Web Audio a buffer and holds the loudest frame of
// them (tapReset() starts both again), the context's state at the last one, and the errors of
// a callback that threw (SDL 2.32 on Emscripten 3.1.6 without dynCall linked in gives nothing
// then). tapContexts() gives the state of every audio context the page made, called back or not.
const AUDIO_TAP = () => {
  window.tap = { calls: 0, peak: 0, errors: [], lines: [], state: null };
  window.tapReset = () => { tap.calls = 0; tap.peak = 0; };
  const made = [];
  window.tapContexts = () => made.map(c => c.state);
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...args) { super(...args); made.push(this); }
  };
  const onaudioprocess = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, "onaudioprocess");
  Object.defineProperty(ScriptProcessorNode.prototype, "onaudioprocess", {
    get() { return onaudioprocess.get.call(this); },
    set(handler) {
      onaudioprocess.set.call(this, handler && function (e) {
        tap.state = this.context.state;
        try { handler.call(this, e); } catch (err) { tap.errors.push(String(err)); return; }
        tap.calls++;
        for (let c = 0; c < e.outputBuffer.numberOfChannels; c++) {
          for (const v of e.outputBuffer.getChannelData(c)) tap.peak = Math.max(tap.peak, Math.abs(v));
        }
      });
    },
  });
};

function readTap(p) { return p.page.evaluate(() => ({ ...window.tap, contexts: window.tapContexts() })); }

// The probe of the browser build's sound and images (tests/web/audio_probe.cpp) on a page of
// its own, with the tap: after each callback, the loudest frame it gave Web Audio.
const AUDIO_PAGE = `<!doctype html><html><body><canvas id="canvas"></canvas><script>
"use strict";
window.onerror = (m) => { tap.errors.push(String(m)); };
var Module = { canvas: document.getElementById("canvas"),
  print: t => { tap.lines.push(t); console.log(t); }, printErr: t => console.log(t) };
</script><script src="audio_probe.js"></script></body></html>`;

webCase("sound_and_png", async (env) => {
  if (!env.probe) throw new Error("no web build given");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tolvar-audio-"));
  for (const f of ["audio_probe.js", "audio_probe.wasm", "audio_probe.data"]) fs.copyFileSync(path.join(env.probe, f), path.join(dir, f));
  fs.writeFileSync(path.join(dir, "index.html"), AUDIO_PAGE);
  const p = await Page.open(env.browser, dir, { init: AUDIO_TAP });
  try {
    const tap = await waitFor("the probe to end", () => p.page.evaluate(() => window.tap),
      t => t.lines.some(l => l === "probe: done" || l.endsWith(" failed")), 20000);
    const want = ["probe: /tone.wav 2205 frames at 22050 Hz", "probe: /tone.ogg 2205 frames at 22050 Hz",
      "probe: /tone.mp3 3456 frames at 22050 Hz", "probe: /icon.png 16x16", "probe: playing", "probe: done"];
    check(JSON.stringify(tap.lines) === JSON.stringify(want), `the probe printed ${JSON.stringify(tap.lines)}, want ${JSON.stringify(want)}`);
    check(tap.errors.length === 0, `Web Audio's callback failed: ${tap.errors.slice(0, 3).join("; ")}`);
    check(tap.state === "running", `the audio context is ${tap.state}`);
    // A tone at half the full scale, mixed to stereo: a callback's loudest frame well above
    // silence, and no louder than the sample.
    check(tap.calls > 0 && tap.peak > 0.2 && tap.peak <= 0.55,
      `${tap.calls} Web Audio callbacks, the loudest frame ${tap.peak.toFixed(3)}, want 0.2 to 0.55`);
    console.log(`web: sound_and_png: ${tap.calls} Web Audio callbacks, the loudest frame ${tap.peak.toFixed(3)}`);
  } finally { await p.close(); }
});

// -- skiff ----------------------------------------------------------------------------------

const SKIFF = path.join(HERE, "..", "..", "examples", "skiff");
const SKIFF_INI = fs.readFileSync(path.join(SKIFF, "config.ini"), "utf8");
const SKIFF_WATER = [20, 60, 110]; // what skiff clears to (Skiff.cpp)
// The loudest frame of a silent stretch is exactly 0; the music's and the bell's are 0.2 and
// more (make-data.py), so a tenth of that is heard and a thousandth is silence.
const SILENT = 1e-3, HEARD = 0.02;

function iniNumber(ini, key) {
  const m = new RegExp(`^${key}\\s*=\\s*(\\d+)`, "m").exec(ini);
  if (!m) throw new Error(`config.ini has no ${key}`);
  return Number(m[1]);
}

// skiff's files as tolvar_game packs them beside `config`: its data folder and tolvar's font.
function skiffFiles() {
  const files = {};
  for (const f of fs.readdirSync(path.join(SKIFF, "data"))) files[f] = fs.readFileSync(path.join(SKIFF, "data", f));
  files["assets/fonts/DejaVuSans.ttf"] = fs.readFileSync(path.join(HERE, "..", "..", "assets", "fonts", "DejaVuSans.ttf"));
  return files;
}

// What differs between a logical image and `sprite` drawn on `under` with its top-left at
// (x, y), a ring of `under` around it included so that a sprite one pixel off shows.
function spriteProblems(img, sprite, x, y, under) {
  const problems = [];
  for (let sy = -1; sy <= sprite.height; sy++) {
    for (let sx = -1; sx <= sprite.width; sx++) {
      const inside = sx >= 0 && sy >= 0 && sx < sprite.width && sy < sprite.height;
      const want = inside && sprite.opacity(sx, sy) === 255 ? sprite.get(sx, sy) : under;
      const got = img.get(x + sx, y + sy);
      if (!same(got, want) && problems.length < 5) problems.push(`logical (${x + sx}, ${y + sy}) is ${got}, want ${want}`);
    }
  }
  return problems;
}

// Waits for skiff's canvas at its configured size and zoom, the game running.
async function skiffRunning(p) {
  const W = iniNumber(SKIFF_INI, "screenW"), H = iniNumber(SKIFF_INI, "screenH"), zoom = iniNumber(SKIFF_INI, "zoom");
  const st = await waitFor(`skiff's ${W * zoom}x${H * zoom} canvas`, () => p.state(),
    s => s.exit !== null || (s.w === W * zoom && s.h === H * zoom && s.status === "Running" && /> \+ Window ! /.test(s.log)));
  check(st.exit === null, `skiff ended (${st.exit}): ${st.status}`);
  return st;
}

// The log once it matches `re`; an end of the game meanwhile fails.
async function skiffLog(p, what, re, timeout = 15000) {
  const st = await waitFor(what, () => p.state(), s => s.exit !== null || re.test(s.log), timeout);
  check(st.exit === null, `skiff ended (${st.exit}) waiting for ${what}: ${st.status}`);
  return st.log;
}

// The loudest frame of Web Audio's next `calls` callbacks, none failing.
async function loudest(p, what, calls = 10) {
  await p.page.evaluate(() => window.tapReset());
  const tap = await waitFor(`${calls} Web Audio callbacks ${what}`, () => readTap(p), t => t.calls >= calls || t.errors.length > 0, 15000);
  check(tap.errors.length === 0, `Web Audio's callback failed ${what}: ${tap.errors.slice(0, 3).join("; ")}`);
  return tap.peak;
}

// Waits until Web Audio is given a frame louder than HEARD; the loudest seen.
async function heard(p, what) {
  const tap = await waitFor(`${what} heard`, () => readTap(p), t => t.peak > HEARD || t.errors.length > 0, 15000);
  check(tap.errors.length === 0, `Web Audio's callback failed ${what}: ${tap.errors.slice(0, 3).join("; ")}`);
  return tap.peak;
}

async function skiffEnds(p) {
  await p.keys("Escape");
  const end = await waitFor("skiff to end", () => p.state(), s => s.exit !== null, 10000);
  check(end.exit === "0", `exit status ${end.exit}: ${end.status}`);
}

webCase("skiff_as_built", async (env) => {
  // skiff's own page and files, packed once: the boat (boat.png) at whole logical pixels in
  // the middle, each a zoom x zoom block; the shell's sound line after the window's.
  const W = iniNumber(SKIFF_INI, "screenW"), H = iniNumber(SKIFF_INI, "screenH"), zoom = iniNumber(SKIFF_INI, "zoom");
  const sprite = decodePng(fs.readFileSync(path.join(SKIFF, "data", "boat.png")));
  check(sprite.alpha && sprite.alpha.every(a => a === 0 || a === 255), "boat.png's pixels are not all opaque or clear");
  const x = (W - sprite.width) >> 1, y = (H - sprite.height) >> 1;
  const p = await Page.open(env.browser, pageFolder(env.skiff, "skiff", null));
  try {
    const seen = await waitFor(`the boat at logical (${x}, ${y}) at zoom ${zoom}`, async () => {
      const st = await p.state();
      if (st.exit !== null) throw new Error(`skiff ended (${st.exit}): ${st.status}`);
      if (st.w !== W * zoom || st.h !== H * zoom || st.status !== "Running") return { st, problems: [`canvas ${st.w}x${st.h}, ${st.status}`] };
      const got = logicalImage(await p.shot(), Math.round(st.left), Math.round(st.top), zoom, W, H);
      return { st, problems: got.problems.length ? got.problems : spriteProblems(got.image, sprite, x, y, SKIFF_WATER) };
    }, v => v.problems.length === 0);
    check(/> \+ Window ! \n> audio: sdl, \d+ Hz, 16 samples reserved\n/.test(seen.st.log),
      `the log lacks the sound line after the window's: ${JSON.stringify(seen.st.log)}`);
    const title = await p.page.title();
    check(title === "skiff", `the page's title is ${JSON.stringify(title)}`);
    const fetched = await p.page.evaluate(() => performance.getEntriesByType("resource").map(e => e.name.split("/").pop()));
    const packs = fetched.filter(n => n.endsWith(".data"));
    check(JSON.stringify(packs) === JSON.stringify(["skiff-files.data"]), `the page fetched the packs ${packs}`);
    await skiffEnds(p);
  } finally { await p.close(); }
});

webCase("skiff_sound", async (env) => {
  // Its own config: no music at the title, the music once a key starts the game.
  let p = await Page.open(env.browser, pageFolder(env.skiff, "skiff", null), { init: AUDIO_TAP });
  const figures = [];
  try {
    await skiffRunning(p);
    const title = await loudest(p, "at the title");
    check(title <= SILENT, `the title is not silent: the loudest frame ${title.toFixed(4)}`);
    await p.keys("KeyX");
    await skiffLog(p, "the start", /> skiff: start\n/);
    // The music swells from silence once a second (make-data.py): 15 callbacks hold a swell.
    const music = await loudest(p, "with the music", 15);
    check(music > HEARD, `the music is not heard: the loudest frame ${music.toFixed(4)}`);
    figures.push(`title ${title.toFixed(4)}, music ${music.toFixed(3)}`);
  } finally { await p.close(); }
  // Its config without the music: silent after the start, the bell after Space.
  const ini = SKIFF_INI.replace(/^music\s*=.*\n/m, "");
  check(ini !== SKIFF_INI, "skiff's config.ini names no music");
  p = await Page.open(env.browser, pageFolder(env.skiff, "skiff", ini, skiffFiles()), { init: AUDIO_TAP });
  try {
    await skiffRunning(p);
    await p.keys("KeyX");
    await skiffLog(p, "the start", /> skiff: start\n/);
    const before = await loudest(p, "without music, before the bell");
    check(before <= SILENT, `without music, before the bell: the loudest frame ${before.toFixed(4)}`);
    await p.page.evaluate(() => window.tapReset());
    await p.keys("Space");
    await skiffLog(p, "the bell's line", /> skiff: bell \(space\)\n/);
    const bell = await heard(p, "the bell");
    figures.push(`without music ${before.toFixed(4)}, the bell ${bell.toFixed(3)}`);
    await skiffEnds(p);
  } finally { await p.close(); }
  console.log(`web: skiff_sound: the loudest frames: ${figures.join("; ")}`);
});

webCase("skiff_text", async (env) => {
  // A name typed around the shell's bindings: their Enter and digit never reach the game.
  const p = await Page.open(env.browser, pageFolder(env.skiff, "skiff", null));
  try {
    await skiffRunning(p);
    await p.keys("KeyX");
    await skiffLog(p, "the start", /> skiff: start\n/);
    await p.page.keyboard.type("Ann");
    await p.keys("Alt", "Enter");
    await waitFor("skiff full-screen", () => p.state(), s => s.fullscreen && s.w === SCREEN.width, 10000);
    await p.keys("Alt", "Digit2");
    await p.keys("Backspace");
    await p.page.keyboard.type("a");
    await p.keys("Enter");
    const log = await skiffLog(p, "the name's line", /> skiff: name '.*'\n/);
    const names = log.match(/> skiff: name '.*'/g);
    check(JSON.stringify(names) === JSON.stringify(["> skiff: name 'Ana'"]), `the log names ${JSON.stringify(names)}, want only 'Ana'`);
    await skiffEnds(p);
  } finally { await p.close(); }
});

webCase("skiff_gamepad", async (env) => {
  // A pad plugged in at the title: its A starts the game, then rings the bell.
  const p = await Page.open(env.browser, pageFolder(env.skiff, "skiff", null), { init: SCRIPTED_GAMEPADS });
  try {
    await skiffRunning(p);
    await p.page.evaluate(() => window.tolvarPlug("tolvar web pad"));
    // A button held as the pad arrives is no press: pressed once the game has the pad.
    await skiffLog(p, "the pad's line", /> gamepad 0 connected: .+\n/);
    check(!/skiff: start/.test((await p.state()).log), "the game started before a press");
    await p.page.evaluate(() => window.tolvarButton(0, true));
    await skiffLog(p, "the start by the pad", /> skiff: start\n/);
    await p.page.evaluate(() => window.tolvarButton(0, false));
    await p.page.waitForTimeout(200);
    check(!/skiff: bell/.test((await p.state()).log), "the pad's press at the title rang the bell");
    await p.page.evaluate(() => window.tolvarButton(0, true));
    const log = await skiffLog(p, "the pad's bell", /> skiff: bell \(pad 0\)\n/);
    check(log.indexOf("> skiff: start\n") < log.indexOf("> skiff: bell (pad 0)\n"), `the log, out of order: ${JSON.stringify(log)}`);
    await p.page.evaluate(() => window.tolvarButton(0, false));
    await skiffEnds(p);
  } finally { await p.close(); }
});

// The page's own key, made once the game runs, and a report on the console of what Web Audio
// did in the 1.5 s after it: the test cannot ask the page itself, since Playwright's evaluate
// counts as a gesture.
const KEY_WITHOUT_GESTURE = () => {
  const timer = setInterval(() => {
    const log = document.getElementById("log");
    if (!log || !/> \+ Window ! /.test(log.textContent)) return;
    clearInterval(timer);
    for (const type of ["keydown", "keyup"]) {
      document.getElementById("canvas").dispatchEvent(new KeyboardEvent(type, { key: "x", code: "KeyX", keyCode: 88, which: 88, bubbles: true }));
    }
    setTimeout(() => console.log("tap: " + JSON.stringify({ ...tap, contexts: tapContexts(), log: log.textContent,
      status: document.getElementById("status").textContent })), 1500);
  }, 100);
};

webCase("skiff_before_a_gesture", async (env) => {
  // Chromium's own autoplay policy: a tab that has had no gesture yet keeps its audio context
  // suspended. The game runs on silent (the page's key starts it and its music) and is heard
  // from the first real key on.
  const browser = await chromium.launch(launchOptions({ autoplay: false }));
  try {
    const p = await Page.open(browser, pageFolder(env.skiff, "skiff", null), { init: [AUDIO_TAP, KEY_WITHOUT_GESTURE] });
    try {
      const line = await waitFor("the page's report", async () => p.console.find(l => l.startsWith("tap: ")), l => l !== undefined, 30000);
      const silent = JSON.parse(line.slice("tap: ".length));
      check(silent.status === "Running" && /> audio: sdl, \d+ Hz, 16 samples reserved\n/.test(silent.log) && /> skiff: start\n/.test(silent.log),
        `before a gesture: ${silent.status}, the log ${JSON.stringify(silent.log)}`);
      check(JSON.stringify(silent.contexts) === JSON.stringify(["suspended"]) && silent.calls === 0 && silent.errors.length === 0,
        `before a gesture: audio contexts ${JSON.stringify(silent.contexts)}, ${silent.calls} Web Audio callbacks, errors ${silent.errors}`);
      await p.keys("KeyX");
      const music = await loudest(p, "after the first gesture", 15);
      check(music > HEARD, `the music is not heard after the first gesture: the loudest frame ${music.toFixed(4)}`);
      const after = await readTap(p);
      check(JSON.stringify(after.contexts) === JSON.stringify(["running"]), `after a gesture: audio contexts ${JSON.stringify(after.contexts)}`);
      await skiffEnds(p);
    } finally { await p.close(); }
  } finally { await browser.close(); }
});

// -- pixels read back -----------------------------------------------------------------------

// Counts, from before the page's scripts run, every WebGL call that copies pixels back from
// the GPU (each waits for the GPU to finish: on the main thread, every frame it happens), the
// draw calls, and the browser's animation frames.
const COUNT_READBACKS = () => {
  const gl = { readbacks: {}, draws: 0, frames: 0 };
  window.tolvarGl = gl;
  const protos = [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter(Boolean).map(c => c.prototype);
  for (const proto of protos) {
    for (const name of ["readPixels", "copyTexImage2D", "copyTexSubImage2D", "getBufferSubData"]) {
      const own = Object.getOwnPropertyDescriptor(proto, name);
      if (!own) continue;
      proto[name] = function (...a) { gl.readbacks[name] = (gl.readbacks[name] || 0) + 1; return own.value.apply(this, a); };
    }
    for (const name of ["drawArrays", "drawElements"]) {
      const own = Object.getOwnPropertyDescriptor(proto, name);
      proto[name] = function (...a) { gl.draws++; return own.value.apply(this, a); };
    }
  }
  const tick = () => { gl.frames++; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
};

function readGl(p) { return p.page.evaluate(() => JSON.parse(JSON.stringify(window.tolvarGl))); }

// The WebGL calls of `seconds` of frames, from now.
async function glOver(p, seconds) {
  const a = await readGl(p);
  await p.page.waitForTimeout(seconds * 1000);
  const b = await readGl(p);
  const readbacks = {};
  for (const [k, v] of Object.entries(b.readbacks)) if (v !== (a.readbacks[k] || 0)) readbacks[k] = v - (a.readbacks[k] || 0);
  return { frames: b.frames - a.frames, draws: b.draws - a.draws, calls: readbacks };
}

// Nothing drawn the ordinary way is read back once a game runs: the off-screen buffer, the
// overlay and text, sprites. What is drawn once (a glyph page, a sprite) may be kept at the
// start, so the first second is left out.
webCase("no_pixels_read_back", env => glCallsPerFrame(env, "no_pixels_read_back", [
  ["the test scene", () => pageFolder(env.program, "tolvar", testConfig({ zoom: 2 }), { "font.tga": fontTga() }),
    p => waitWindowed(p, 320, 240, 2, 1, null)],
  // Its own config.ini and TrueType font: the glyphs on the library's glyph pages.
  ["the test scene as built", () => pageFolder(env.program, "tolvar", null),
    p => waitFor("the scene running", () => p.state(), s => s.exit !== null || s.status === "Running")],
  // Where the examples' pages were built (not for a release's page alone).
  ...(env.skiff ? [skiffPlaying(env)] : []),
], COUNT_READBACKS, glOver, "pixels read back from WebGL"));

// -- synchronous WebGL calls ---------------------------------------------------------------

// Counts, from before the page's scripts run, every WebGL call that waits for the GPU process
// to answer (the main thread stalls on each), by name and, for getParameter, by what it asks.
const COUNT_SYNC_CALLS = () => {
  const gl = { sync: {}, draws: 0, frames: 0 };
  window.tolvarGlSync = gl;
  const SYNC = ["getError", "checkFramebufferStatus", "getParameter", "readPixels", "getBufferSubData",
    "finish", "getProgramParameter", "getShaderParameter", "getUniformLocation", "getAttribLocation",
    "getFramebufferAttachmentParameter", "getRenderbufferParameter", "getTexParameter", "getVertexAttrib",
    "getUniform", "getShaderPrecisionFormat", "getSupportedExtensions", "getContextAttributes"];
  const protos = [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter(Boolean).map(c => c.prototype);
  for (const proto of protos) {
    for (const name of SYNC) {
      const own = Object.getOwnPropertyDescriptor(proto, name);
      if (!own) continue;
      proto[name] = function (...a) {
        const key = name === "getParameter" ? `${name}(0x${Number(a[0]).toString(16)})` : name;
        gl.sync[key] = (gl.sync[key] || 0) + 1;
        return own.value.apply(this, a);
      };
    }
    for (const name of ["drawArrays", "drawElements"]) {
      const own = Object.getOwnPropertyDescriptor(proto, name);
      proto[name] = function (...a) { gl.draws++; return own.value.apply(this, a); };
    }
  }
  const tick = () => { gl.frames++; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
};

// The synchronous calls of `seconds` of frames, from now.
async function syncOver(p, seconds) {
  const read = () => p.page.evaluate(() => JSON.parse(JSON.stringify(window.tolvarGlSync)));
  const a = await read();
  await p.page.waitForTimeout(seconds * 1000);
  const b = await read();
  const sync = {};
  for (const [k, v] of Object.entries(b.sync)) if (v !== (a.sync[k] || 0)) sync[k] = v - (a.sync[k] || 0);
  return { frames: b.frames - a.frames, draws: b.draws - a.draws, calls: sync };
}

// skiff's own page, playing: sprites, sound and text.
function skiffPlaying(env) {
  return ["skiff playing", () => pageFolder(env.skiff, "skiff", null), async p => {
    await skiffRunning(p);
    await p.keys("KeyX");
    await skiffLog(p, "the start", /> skiff: start\n/);
    await p.page.keyboard.type("Ann");
  }];
}

// Each game's page opened with the counting `init`, started, then after a first second (what is
// set up once, textures, shaders, glyph pages, may read or ask at the start) `over` counts the
// calls of 2 s of frames: none may be made while drawing goes on.
async function glCallsPerFrame(env, name, games, init, over, what) {
  const figures = [], problems = [];
  for (const [label, folder, started] of games) {
    const p = await Page.open(env.browser, folder(), { init });
    try {
      await started(p);
      await p.page.waitForTimeout(1000);
      const seen = await over(p, 2);
      const st = await p.state();
      check(st.exit === null, `${label}: the game ended (${st.exit}): ${st.status}`);
      // Drawing went on meanwhile: more draw calls than the frames' half.
      check(seen.frames >= 30 && seen.draws >= seen.frames / 2, `${label}: ${seen.draws} draw calls in ${seen.frames} frames`);
      const total = Object.values(seen.calls).reduce((a, v) => a + v, 0);
      figures.push(`${label} ${(total / seen.frames).toFixed(2)} a frame over ${seen.frames} frames`);
      if (total) problems.push(`${label}: ${what} ${total} times in ${seen.frames} frames: ${JSON.stringify(seen.calls)}`);
    } finally { await p.close(); }
  }
  console.log(`web: ${name}: ${figures.join("; ")}`);
  check(!problems.length, problems.join("; "));
}

// Once a game runs, a frame makes no WebGL call that waits for the GPU process: not Allegro's
// error and framebuffer checks as it sets the target and draws, not a state query.
webCase("no_synchronous_gl_calls", env => glCallsPerFrame(env, "no_synchronous_gl_calls", [
  ["the test scene", () => pageFolder(env.program, "tolvar", testConfig({ zoom: 2 }), { "font.tga": fontTga() }),
    p => waitWindowed(p, 320, 240, 2, 1, null)],
], COUNT_SYNC_CALLS, syncOver, "synchronous WebGL calls"));

// skiff's own page: sprites, sound and text. Also run on a skiff built from the installed package.
webCase("skiff_no_synchronous_gl_calls", env => glCallsPerFrame(env, "skiff_no_synchronous_gl_calls",
  [skiffPlaying(env)], COUNT_SYNC_CALLS, syncOver, "synchronous WebGL calls"));

// -- a lost context -------------------------------------------------------------------------

// The browser takes the page's WebGL context away (a GPU reset, too many contexts) and gives
// it back: the game draws the scene again, or ends with an error naming the loss; a black
// canvas with the game running on is what it must not do.
webCase("webgl_context_lost", async (env) => {
  const p = await Page.open(env.browser, pageFolder(env.program, "tolvar", testConfig({ zoom: 2 }), { "font.tga": fontTga() }));
  try {
    const reference = await waitWindowed(p, 320, 240, 2, 1, null);
    const lost = await p.page.evaluate(async () => {
      const c = document.getElementById("canvas");
      const gl = c.getContext("webgl2") || c.getContext("webgl");
      const ext = gl && gl.getExtension("WEBGL_lose_context");
      if (!ext) return "no WEBGL_lose_context";
      const restored = new Promise(r => c.addEventListener("webglcontextrestored", () => r("restored")));
      ext.loseContext();
      await new Promise(r => setTimeout(r, 500));
      try { ext.restoreContext(); } catch (e) { return `not restored: ${e.name}`; }
      return Promise.race([restored, new Promise(r => setTimeout(() => r("not restored"), 2000))]);
    });
    check(lost !== "no WEBGL_lose_context", "the page's context has no WEBGL_lose_context");
    // Either outcome within 10 s: the scene right at zoom 2, or the end with the named line.
    const seen = await waitFor(`the scene drawn again or the game ended (context ${lost})`, async () => {
      const st = await p.state();
      if (st.exit !== null) return { st };
      const got = logicalImage(await p.shot(), Math.round(st.left), Math.round(st.top), 2, 320, 240);
      return { st, problems: got.problems.length ? got.problems : sceneProblems(got.image, reference) };
    }, v => v.st.exit !== null || v.problems.length === 0, 10000);
    if (seen.st.exit !== null) {
      check(seen.st.exit === "1", `the game ended with exit status ${seen.st.exit} after the loss: ${seen.st.status}`);
      check(/> the page's WebGL context was lost: the game cannot draw any more\n/.test(seen.st.log),
        `the log does not name the loss: ${JSON.stringify(seen.st.log)}`);
    }
    console.log(`web: webgl_context_lost: context ${lost}, ${seen.st.exit !== null ? `the game ended (${seen.st.exit})` : "the scene drawn again"}`);
  } finally { await p.close(); }
});

// -- running ------------------------------------------------------------------------------

// Root (CI) runs Chromium without its sandbox, which needs user namespaces root lacks here.
// With `autoplay`, sound starts without a gesture, as the sound cases need.
function launchOptions({ autoplay }) {
  return { executablePath: CHROMIUM, headless: true,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
      ...(autoplay ? ["--autoplay-policy=no-user-gesture-required"] : [])] };
}

function parseArgs(argv) {
  const a = {};
  for (let i = 0; i < argv.length; i += 2) a[argv[i].replace(/^--/, "")] = argv[i + 1];
  return a;
}

async function runOne(name, env) {
  const t0 = Date.now();
  try {
    await CASES[name](env);
    return null;
  } catch (e) {
    return `${e.message || e}`.split("\n").join("\n    ");
  } finally {
    console.log(`web: ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (!args.build && !args.page && !args.drift && !args.skiff) throw new Error("usage: run.mjs --build BUILD_WEB [--page DIR] [--drift DIR] [--skiff DIR] [--only NAME]");
  const env = {
    program: args.page || args.build ? path.resolve(args.page || args.build) : null,
    drift: args.drift ? path.resolve(args.drift) : args.build ? path.resolve(args.build, "examples/drift") : null,
    inputLog: args.build ? path.resolve(args.build, "tests/e2e/programs") : null,
    probe: args.build ? path.resolve(args.build, "tests/web") : null,
    skiff: args.skiff ? path.resolve(args.skiff) : args.build ? path.resolve(args.build, "examples/skiff") : null,
  };
  let names = Object.keys(CASES);
  if (args.only) names = names.filter(n => n === args.only);
  if (!env.drift) names = names.filter(n => !n.startsWith("drift_"));
  if (!env.inputLog) names = names.filter(n => n !== "gamepad_plugged_in_while_running");
  if (!env.probe) names = names.filter(n => n !== "sound_and_png");
  if (!env.skiff) names = names.filter(n => !n.startsWith("skiff_"));
  // The examples' pages alone: the shell's cases need the shell's.
  if (!args.build && !args.page) names = names.filter(n => n.startsWith("drift_") || n.startsWith("skiff_"));
  if (!names.length) throw new Error(`no case matches ${args.only}`);
  env.browser = await chromium.launch(launchOptions({ autoplay: true }));
  const failed = [], retried = [];
  try {
    for (const name of names) {
      const first = await runOne(name, env);
      if (first === null) continue;
      console.log(`web: ${name} failed, running it again alone:\n    ${first}`);
      const second = await runOne(name, env);
      if (second === null) retried.push(`web/${name}: ${first.split("\n")[0]}`);
      else failed.push(`${name}: ${second}`);
    }
  } finally { await env.browser.close(); }
  console.log(`web: ${names.length - failed.length} of ${names.length} cases passed (${retried.length} on their second run)`);
  for (const f of failed) console.log(`FAILED ${f}`);
  for (const r of retried) console.log(`passed on its second run: ${r}`);
  if (retried.length && process.env.TOLVAR_RETRIED_FILE) {
    fs.appendFileSync(process.env.TOLVAR_RETRIED_FILE, retried.map(r => r + "\n").join(""));
  }
  process.exitCode = failed.length ? 1 : 0;
}

main().catch(e => { console.error(`web: ${e.stack || e}`); process.exitCode = 1; });
