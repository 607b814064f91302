// The web comparison's arithmetic and report (summary.mjs), fed rounds of numbers.
//   node --test bench/web/summary_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import { median, ratios, renderSection, replaceSection, spread } from "./summary.mjs";

test("median", () => {
  for (const [values, want] of [
    [[3], 3],
    [[5, 1, 3], 3],
    [[4, 1, 3, 2], 2.5],
    [[10, 0], 5],
  ]) {
    assert.equal(median(values), want, `median of ${values}`);
  }
  assert.ok(Number.isNaN(median([])));
});

test("ratios pair the programs of the same round, whatever their order", () => {
  const rounds = [
    { round: 0, program: "tolvar", fps: 60 },
    { round: 0, program: "raylib", fps: 30 },
    // The order rotates: raylib first.
    { round: 1, program: "raylib", fps: 60 },
    { round: 1, program: "tolvar", fps: 45 },
    // A round that lost one program gives no ratio, nor does a zero.
    { round: 2, program: "tolvar", fps: 50 },
    { round: 3, program: "tolvar", fps: 50 },
    { round: 3, program: "raylib", fps: 0 },
    { round: 4, program: "raylib", fps: 40 },
    { round: 4, program: "tolvar", fps: 40 },
  ];
  assert.deepEqual(ratios(rounds, "fps"), [2, 0.75, 1]);
  assert.deepEqual(spread(ratios(rounds, "fps")), { min: 0.75, median: 1, max: 2 });
});

test("the section gives each figure per program and the ratios' spread", () => {
  const round = (r, program, fps, busy) => ({ round: r, program, fps, busyShare: busy,
    rendererCpuPerSecond: 0.1, firstFrameMs: 100, rendererRssKiB: 1000 });
  const lines = renderSection({
    commit: "abc123",
    seconds: 5,
    sizes: { tolvar: { wasmBytes: 3000, wasmGzipBytes: 1000 },
      raylib: { wasmBytes: 1500, wasmGzipBytes: 250 } },
    rounds: [round(0, "tolvar", 60, 0.5), round(0, "raylib", 60, 0.1),
      round(1, "raylib", 60, 0.2), round(1, "tolvar", 30, 0.4),
      round(2, "tolvar", 60, 0.3), round(2, "raylib", 40, 0.1)],
  });
  const text = lines.join("\n");
  assert.match(text, /commit abc123/);
  assert.match(text, /3 rounds of 5 s/);
  assert.ok(lines.includes("| Frames presented a second, median | 60.0 | 60.0 |"), text);
  assert.ok(lines.includes("| .wasm gzipped | 1,000 | 250 |"), text);
  // Per round: 1, 0.5, 1.5; busy share 5, 2, 3.
  assert.ok(lines.includes("| Frames presented a second | 0.500 | 1.000 | 1.500 |"), text);
  assert.ok(lines.includes("| Main thread busy, share of wall time | 2.000 | 3.000 | 5.000 |"), text);
  assert.ok(lines.includes("| .wasm gzipped | 4.000 | 4.000 | 4.000 |"), text);
});

test("a section replaced in place, or added at the end", () => {
  const doc = "# Title\n\n<!-- web-compare -->\nold\nlines\n<!-- /web-compare -->\n\n## After\n";
  assert.equal(replaceSection(doc, "web-compare", ["new"]),
    "# Title\n\n<!-- web-compare -->\nnew\n<!-- /web-compare -->\n\n## After\n");
  assert.equal(replaceSection("# Title\n", "web-compare", ["a", "b"]),
    "# Title\n\n<!-- web-compare -->\na\nb\n<!-- /web-compare -->\n");
  // Another section of the same prefix is not this one.
  const other = "<!-- web-size -->\nx\n<!-- /web-size -->\n";
  assert.equal(replaceSection(other, "web-compare", ["y"]),
    other + "\n<!-- web-compare -->\ny\n<!-- /web-compare -->\n");
});
