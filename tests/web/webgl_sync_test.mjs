// The answers cmake/game/webgl-sync.js gives in place of the WebGL context's, on a context of
// its own that keeps the state a real one keeps and counts what it is asked: the right answer,
// and the context asked only where the answer is not known.
//
//   node --test tests/web/webgl_sync_test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const LIBRARY = fs.readFileSync(path.join(HERE, "..", "..", "cmake", "game", "webgl-sync.js"), "utf8");

const GL = { FRAMEBUFFER: 0x8d40, READ_FRAMEBUFFER: 0x8ca8, FRAMEBUFFER_BINDING: 0x8ca6,
  ACTIVE_TEXTURE: 0x84e0, TEXTURE_BINDING_2D: 0x8069, TEXTURE_2D: 0x0de1, TEXTURE0: 0x84c0,
  COLOR_ATTACHMENT0: 0x8ce0, DEPTH_ATTACHMENT: 0x8d00, RENDERBUFFER: 0x8d41,
  FRAMEBUFFER_COMPLETE: 0x8cd5, FRAMEBUFFER_INCOMPLETE_ATTACHMENT: 0x8cd6,
  OUT_OF_MEMORY: 0x0505, INVALID_VALUE: 0x0501, CONTEXT_LOST_WEBGL: 0x9242 };

// A context with WebGL's state for what the library touches: the bindings, deleting a bound
// object unbinding it, queued errors, a status chosen by the test, a loss.
class FakeContext {
  constructor() {
    this.asked = { getError: 0, checkFramebufferStatus: 0, getParameter: 0 };
    this.errors = [];
    this.status = GL.FRAMEBUFFER_COMPLETE;
    this.lostNow = false;
    this.fb = null;
    this.unit = GL.TEXTURE0;
    this.tex = {};
    this.listeners = {};
    this.canvas = { addEventListener: (type, fn) => { this.listeners[type] = fn; } };
  }
  isContextLost() { return this.lostNow; }
  getError() {
    this.asked.getError++;
    if (this.lostNow) return GL.CONTEXT_LOST_WEBGL;
    return this.errors.shift() || 0;
  }
  checkFramebufferStatus() { this.asked.checkFramebufferStatus++; return this.status; }
  getParameter(p) {
    this.asked.getParameter++;
    if (p === GL.FRAMEBUFFER_BINDING) return this.fb;
    if (p === GL.ACTIVE_TEXTURE) return this.unit;
    if (p === GL.TEXTURE_BINDING_2D) return this.tex[this.unit] || null;
    return 7;
  }
  bindFramebuffer(target, fb) { if (target !== GL.READ_FRAMEBUFFER) this.fb = fb; }
  deleteFramebuffer(fb) { if (this.fb === fb) this.fb = null; }
  activeTexture(u) { this.unit = u; }
  bindTexture(target, t) { if (target === GL.TEXTURE_2D) this.tex[this.unit] = t; }
  deleteTexture(t) { for (const u in this.tex) if (this.tex[u] === t) this.tex[u] = null; }
  texImage2D() { if (this.failNext) this.errors.push(this.failNext); this.failNext = 0; }
  bufferData() {}
  compileShader() {}
  linkProgram() {}
  renderbufferStorage() {}
  deleteRenderbuffer() {}
  framebufferTexture2D() {}
  framebufferRenderbuffer() {}
  useProgram() {}
  drawArrays() {}
  bufferSubData() {}
  uniform1i() {}
  lose() { this.lostNow = true; this.fb = null; this.tex = {}; this.unit = GL.TEXTURE0; this.listeners.webglcontextlost?.(); }
}

// The library as Emscripten runs it, its context registration wrapped round `ctx`.
function answered() {
  let library = null;
  const registered = [];
  const sandbox = { mergeInto: (_, lib) => { library = lib; }, LibraryManager: { library: {} },
    GL: { registerContext: ctx => { registered.push(ctx); return 1; } } };
  vm.runInNewContext(LIBRARY, sandbox);
  vm.runInNewContext(library.$tolvarWebGlAnswers__postset, Object.assign(sandbox, { tolvarWebGlAnswers: library.$tolvarWebGlAnswers }));
  const ctx = new FakeContext();
  assert.equal(sandbox.GL.registerContext(ctx, {}), 1);
  assert.deepEqual(registered, [ctx]);
  return ctx;
}

// Each step: a call on the context and, where given, its answer and how many times the real
// context was asked meanwhile.
function run(ctx, steps) {
  steps.forEach(([call, want, asked], i) => {
    const before = { ...ctx.asked };
    const got = call(ctx);
    if (want !== undefined) assert.equal(got, want, `step ${i}: the answer`);
    if (asked !== undefined) {
      const delta = Object.fromEntries(Object.keys(asked).map(k => [k, ctx.asked[k] - before[k]]));
      assert.deepEqual(delta, asked, `step ${i}: the context asked`);
    }
  });
}

const texA = { t: "a" }, texB = { t: "b" }, fb1 = { f: 1 }, fb2 = { f: 2 }, rb = { r: 1 };
const drawFrame = c => { c.bindFramebuffer(GL.FRAMEBUFFER, fb1); c.framebufferTexture2D(GL.FRAMEBUFFER, GL.COLOR_ATTACHMENT0, GL.TEXTURE_2D, texA, 0); };

const CASES = {
  "getError: the real error after an allocation, until it is clear; none asked for drawing": [
    [c => c.getError(), 0, { getError: 1 }],
    [c => { c.useProgram(1); c.drawArrays(4, 0, 6); c.bufferSubData(); return c.getError(); }, 0, { getError: 0 }],
    [c => { c.failNext = GL.OUT_OF_MEMORY; c.errors.push(GL.INVALID_VALUE); c.texImage2D(); return c.getError(); }, GL.INVALID_VALUE, { getError: 1 }],
    [c => c.getError(), GL.OUT_OF_MEMORY, { getError: 1 }],
    [c => c.getError(), 0, { getError: 1 }],
    [c => c.getError(), 0, { getError: 0 }],
    [c => { c.bufferData(); return c.getError(); }, 0, { getError: 1 }],
    [c => { c.linkProgram(); return c.getError(); }, 0, { getError: 1 }],
  ],
  "getError: a lost context is asked every time": [
    [c => c.getError(), 0, { getError: 1 }],
    [c => { c.lose(); return c.getError(); }, GL.CONTEXT_LOST_WEBGL, { getError: 1 }],
    [c => c.getError(), GL.CONTEXT_LOST_WEBGL, { getError: 1 }],
  ],
  "checkFramebufferStatus: complete kept while the attachments and storage stay": [
    [c => { drawFrame(c); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => { drawFrame(c); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 0 }],
    // Another texture attached: asked, and the incomplete answer is not kept.
    [c => { c.status = GL.FRAMEBUFFER_INCOMPLETE_ATTACHMENT; c.framebufferTexture2D(GL.FRAMEBUFFER, GL.COLOR_ATTACHMENT0, GL.TEXTURE_2D, texB, 0); return c.checkFramebufferStatus(GL.FRAMEBUFFER); },
      GL.FRAMEBUFFER_INCOMPLETE_ATTACHMENT, { checkFramebufferStatus: 1 }],
    [c => c.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_INCOMPLETE_ATTACHMENT, { checkFramebufferStatus: 1 }],
    [c => { c.status = GL.FRAMEBUFFER_COMPLETE; return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => c.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 0 }],
    // A texture's storage changed, a renderbuffer attached, a texture deleted: asked again.
    [c => { c.texImage2D(); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => { c.framebufferRenderbuffer(GL.FRAMEBUFFER, GL.DEPTH_ATTACHMENT, GL.RENDERBUFFER, rb); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => { c.deleteTexture(texA); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    // Another framebuffer is its own; the read target and the default one are always asked.
    [c => { c.bindFramebuffer(GL.FRAMEBUFFER, fb2); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => c.checkFramebufferStatus(GL.READ_FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => { c.bindFramebuffer(GL.FRAMEBUFFER, null); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => c.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
  ],
  "checkFramebufferStatus: a lost context is asked": [
    [c => { drawFrame(c); return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, GL.FRAMEBUFFER_COMPLETE, { checkFramebufferStatus: 1 }],
    [c => { c.lostNow = true; c.status = 0; return c.checkFramebufferStatus(GL.FRAMEBUFFER); }, 0, { checkFramebufferStatus: 1 }],
  ],
  "getParameter: the bindings learnt once, then kept as they change": [
    [c => c.getParameter(GL.FRAMEBUFFER_BINDING), null, { getParameter: 1 }],
    [c => { c.bindFramebuffer(GL.FRAMEBUFFER, fb1); return c.getParameter(GL.FRAMEBUFFER_BINDING); }, fb1, { getParameter: 0 }],
    [c => { c.bindFramebuffer(GL.READ_FRAMEBUFFER, fb2); return c.getParameter(GL.FRAMEBUFFER_BINDING); }, fb1, { getParameter: 0 }],
    [c => { c.deleteFramebuffer(fb2); return c.getParameter(GL.FRAMEBUFFER_BINDING); }, fb1, { getParameter: 0 }],
    [c => { c.deleteFramebuffer(fb1); return c.getParameter(GL.FRAMEBUFFER_BINDING); }, null, { getParameter: 0 }],
    // The active unit learnt with the first texture binding asked.
    [c => { c.bindTexture(GL.TEXTURE_2D, texA); return c.getParameter(GL.TEXTURE_BINDING_2D); }, texA, { getParameter: 2 }],
    [c => c.getParameter(GL.TEXTURE_BINDING_2D), texA, { getParameter: 0 }],
    [c => { c.activeTexture(GL.TEXTURE0 + 1); return c.getParameter(GL.TEXTURE_BINDING_2D); }, null, { getParameter: 1 }],
    [c => { c.bindTexture(GL.TEXTURE_2D, texB); return c.getParameter(GL.TEXTURE_BINDING_2D); }, texB, { getParameter: 0 }],
    [c => c.getParameter(GL.ACTIVE_TEXTURE), GL.TEXTURE0 + 1, { getParameter: 0 }],
    [c => { c.bindTexture(0x8513, texA); return c.getParameter(GL.TEXTURE_BINDING_2D); }, texB, { getParameter: 0 }],
    // Deleting a texture bound on any unit unbinds it there.
    [c => { c.activeTexture(GL.TEXTURE0); c.deleteTexture(texA); return c.getParameter(GL.TEXTURE_BINDING_2D); }, null, { getParameter: 0 }],
    [c => c.getParameter(0x0ba2), 7, { getParameter: 1 }],
    [c => c.getParameter(0x0ba2), 7, { getParameter: 1 }],
  ],
  "getParameter: forgotten when the context is lost": [
    [c => { c.bindFramebuffer(GL.FRAMEBUFFER, fb1); return c.getParameter(GL.FRAMEBUFFER_BINDING); }, fb1, { getParameter: 0 }],
    [c => { c.lose(); c.lostNow = false; return c.getParameter(GL.FRAMEBUFFER_BINDING); }, null, { getParameter: 1 }],
    [c => { c.lostNow = true; return c.getParameter(GL.FRAMEBUFFER_BINDING); }, null, { getParameter: 1 }],
  ],
};

for (const [name, steps] of Object.entries(CASES)) test(name, () => run(answered(), steps));
