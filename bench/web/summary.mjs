// The arithmetic and the report of bench/web/measure.mjs, apart from the browser so that its
// tests (summary_test.mjs) feed it rounds of numbers.

// The middle value; of an even count, the mean of the two middle ones.
export function median(values) {
  if (values.length === 0) return NaN;
  const v = [...values].sort((a, b) => a - b);
  const mid = v.length >> 1;
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

export function spread(values) {
  return { min: Math.min(...values), median: median(values), max: Math.max(...values) };
}

// One ratio a / b per round in which both programs ran, in round order.
export function ratios(rounds, metric, a = "tolvar", b = "raylib") {
  const byRound = new Map();
  for (const r of rounds) {
    if (!byRound.has(r.round)) byRound.set(r.round, {});
    byRound.get(r.round)[r.program] = r[metric];
  }
  return [...byRound.keys()].sort((x, y) => x - y)
    .map(k => byRound.get(k))
    .filter(pair => typeof pair[a] === "number" && typeof pair[b] === "number" && pair[b] !== 0)
    .map(pair => pair[a] / pair[b]);
}

export const METRICS = [
  ["fps", "Frames presented a second", 1],
  ["busyShare", "Main thread busy, share of wall time", 3],
  ["rendererCpuPerSecond", "Renderer CPU s per s", 3],
  ["firstFrameMs", "First frame after navigation (ms)", 0],
  ["rendererRssKiB", "Renderer resident memory (KiB)", 0],
];

const fixed = (x, digits) => (Number.isFinite(x) ? x.toFixed(digits) : "-");
const grouped = n => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");

// docs/bench.md's section: medians per program, then tolvar / raylib as min, median, max.
export function renderSection({ commit, seconds, sizes, rounds }) {
  const programs = [...new Set(rounds.map(r => r.program))];
  const count = new Set(rounds.map(r => r.round)).size;
  const lines = [
    "## The web build against raylib",
    "",
    `Measured at commit ${commit || "(not given)"} by \`bench/web/measure.mjs\`: ${count} rounds ` +
      `of ${seconds} s per program in headless Chromium (SwiftShader), the order rotating ` +
      "each round; every round's figures are in [bench/web-rounds.json](bench/web-rounds.json).",
    "",
    `| Figure | ${programs.join(" | ")} |`,
    `|---|${programs.map(() => "---:").join("|")}|`,
  ];
  for (const [key, label, digits] of METRICS) {
    const cells = programs.map(p => fixed(median(rounds.filter(r => r.program === p)
      .map(r => r[key]).filter(x => typeof x === "number")), digits));
    lines.push(`| ${label}, median | ${cells.join(" | ")} |`);
  }
  for (const [key, label] of [["wasmBytes", ".wasm bytes"], ["wasmGzipBytes", ".wasm gzipped"]]) {
    lines.push(`| ${label} | ${programs.map(p => (sizes[p] ? grouped(sizes[p][key]) : "-")).join(" | ")} |`);
  }
  lines.push("", "| tolvar / raylib | min | median | max |", "|---|---:|---:|---:|");
  for (const [key, label] of METRICS) {
    const s = spread(ratios(rounds, key));
    lines.push(`| ${label} | ${fixed(s.min, 3)} | ${fixed(s.median, 3)} | ${fixed(s.max, 3)} |`);
  }
  if (sizes.tolvar && sizes.raylib) {
    for (const [key, label] of [["wasmBytes", ".wasm bytes"], ["wasmGzipBytes", ".wasm gzipped"]]) {
      const r = sizes.tolvar[key] / sizes.raylib[key];
      lines.push(`| ${label} | ${fixed(r, 3)} | ${fixed(r, 3)} | ${fixed(r, 3)} |`);
    }
  }
  return lines;
}

// The text with section `name` (between <!-- name --> and <!-- /name -->) holding `lines`;
// a text without it gets the section at its end.
export function replaceSection(text, name, lines) {
  const open = `<!-- ${name} -->`;
  const close = `<!-- /${name} -->`;
  const block = [open, ...lines, close].join("\n");
  const at = text.indexOf(open);
  const end = text.indexOf(close);
  if (at >= 0 && end > at) return text.slice(0, at) + block + text.slice(end + close.length);
  return text.replace(/\n*$/, "\n\n") + block + "\n";
}
