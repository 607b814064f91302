// Every frame, Allegro 5.2.11.3 asks OpenGL things whose WebGL answer waits for Chromium's GPU
// process (Chromium 156; Emscripten 3.1.6 passes each straight to the context): setting the
// buffer as target (_al_ogl_setup_fbo_non_backbuffer) reads FRAMEBUFFER_BINDING, re-attaches
// the same texture, calls glGetError and glCheckFramebufferStatus; glsl_use_shader clears and
// reads glGetError around glUseProgram; ogl_flush_vertex_cache reads TEXTURE_BINDING_2D and
// clears glGetError before each draw. That is 12 stalls a frame for the test scene, 14 for
// skiff, a third of the main thread's time (tests/web/run.mjs, no_synchronous_gl_calls and
// skiff_no_synchronous_gl_calls; bench/web/measure.mjs). The context is answered here instead,
// where the answer is known without asking (tests/web/webgl_sync_test.mjs):
// - getError: only a call that allocates or compiles (texture, buffer and renderbuffer
//   storage, shaders) can fail for a reason JavaScript cannot see; the per-frame calls get
//   valid objects from Allegro. After one of those, and while the context is lost, the real
//   error is asked until it is clear, so what Allegro decides from it (a bitmap, framebuffer or
//   shader that failed) is still decided on the real answer. Emscripten's own record
//   (GL.lastError) still adds the errors it raises itself.
// - checkFramebufferStatus: a framebuffer found complete stays complete until something is
//   attached to it in place of what was, or a texture or renderbuffer's storage changes or
//   one is deleted: only then is it asked again. Allegro's fallback to software drawing for a
//   framebuffer that cannot be used is still decided on the real status.
// - FRAMEBUFFER_BINDING, ACTIVE_TEXTURE, TEXTURE_BINDING_2D: kept as the calls that change them
//   are made (deleting a bound object unbinds it, as WebGL does), learnt from the context the
//   first time and forgotten when it is lost.
mergeInto(LibraryManager.library, {
  $tolvarWebGlAnswers__deps: ['$GL'],
  $tolvarWebGlAnswers__postset: 'tolvarWebGlAnswers();',
  $tolvarWebGlAnswers: function() {
    var FRAMEBUFFER = 0x8D40, DRAW_FRAMEBUFFER = 0x8CA9, READ_FRAMEBUFFER = 0x8CA8;
    var FRAMEBUFFER_BINDING = 0x8CA6, ACTIVE_TEXTURE = 0x84E0, TEXTURE_BINDING_2D = 0x8069;
    var TEXTURE_2D = 0x0DE1, FRAMEBUFFER_COMPLETE = 0x8CD5;
    var MAY_FAIL = ['texImage2D', 'texSubImage2D', 'texStorage2D', 'compressedTexImage2D',
      'compressedTexSubImage2D', 'copyTexImage2D', 'copyTexSubImage2D', 'generateMipmap',
      'bufferData', 'renderbufferStorage', 'renderbufferStorageMultisample', 'compileShader',
      'linkProgram', 'readPixels'];
    var STORAGE = ['texImage2D', 'texStorage2D', 'compressedTexImage2D', 'copyTexImage2D',
      'renderbufferStorage', 'renderbufferStorageMultisample'];

    function patch(ctx) {
      var real = {};
      function wrap(name, fn) {
        var own = ctx[name];
        if (typeof own !== 'function') return;
        real[name] = own;
        ctx[name] = fn;
      }
      var mayFail = true;
      var complete = new Set();   // framebuffers found complete, nothing changed since
      var attached = new Map();   // framebuffer -> attachment point -> object
      var drawFb, unit, tex2d;    // undefined: not known yet
      function forget() {
        mayFail = true;
        complete.clear();
        attached.clear();
        drawFb = unit = tex2d = undefined;
      }
      forget();
      if (ctx.canvas && ctx.canvas.addEventListener) {
        ctx.canvas.addEventListener('webglcontextlost', forget);
      }
      function lost() {
        if (!ctx.isContextLost()) return false;
        forget();
        return true;
      }

      MAY_FAIL.forEach(function(name) {
        var storage = STORAGE.indexOf(name) >= 0;
        wrap(name, function() {
          mayFail = true;
          if (storage) complete.clear();
          return real[name].apply(ctx, arguments);
        });
      });
      wrap('getError', function() {
        if (!mayFail && !lost()) return 0;
        var e = real.getError.call(ctx);
        mayFail = e !== 0;
        return e;
      });

      wrap('bindFramebuffer', function(target, fb) {
        if (target === FRAMEBUFFER || target === DRAW_FRAMEBUFFER) drawFb = fb;
        return real.bindFramebuffer.apply(ctx, arguments);
      });
      wrap('deleteFramebuffer', function(fb) {
        if (drawFb === fb) drawFb = null;
        complete.delete(fb);
        attached.delete(fb);
        return real.deleteFramebuffer.apply(ctx, arguments);
      });
      function attach(target, point, object) {
        if (target === READ_FRAMEBUFFER || drawFb === undefined || drawFb === null) {
          complete.clear();
          return;
        }
        var points = attached.get(drawFb);
        if (!points) attached.set(drawFb, points = new Map());
        var was = points.get(point);
        if (!was || was.some(function(v, i) { return v !== object[i]; })) complete.delete(drawFb);
        points.set(point, object);
      }
      wrap('framebufferTexture2D', function(target, point, textarget, texture, level) {
        attach(target, point, [textarget, level, texture || null]);
        return real.framebufferTexture2D.apply(ctx, arguments);
      });
      wrap('framebufferRenderbuffer', function(target, point, rbtarget, rb) {
        attach(target, point, [rbtarget, 0, rb || null]);
        return real.framebufferRenderbuffer.apply(ctx, arguments);
      });
      wrap('checkFramebufferStatus', function(target) {
        var mine = (target === FRAMEBUFFER || target === DRAW_FRAMEBUFFER) && drawFb;
        if (mine && complete.has(drawFb) && !lost()) return FRAMEBUFFER_COMPLETE;
        var status = real.checkFramebufferStatus.call(ctx, target);
        if (mine && status === FRAMEBUFFER_COMPLETE) complete.add(drawFb);
        return status;
      });

      wrap('activeTexture', function(u) {
        unit = u;
        return real.activeTexture.apply(ctx, arguments);
      });
      wrap('bindTexture', function(target, texture) {
        if (target === TEXTURE_2D) {
          if (unit === undefined) tex2d = undefined;
          else if (tex2d) tex2d[unit] = texture;
        }
        return real.bindTexture.apply(ctx, arguments);
      });
      wrap('deleteTexture', function(texture) {
        if (tex2d) {
          for (var u in tex2d) {
            if (tex2d[u] === texture) tex2d[u] = null;
          }
        }
        complete.clear();
        return real.deleteTexture.apply(ctx, arguments);
      });
      wrap('deleteRenderbuffer', function() {
        complete.clear();
        return real.deleteRenderbuffer.apply(ctx, arguments);
      });
      wrap('getParameter', function(pname) {
        if (!ctx.isContextLost()) {
          if (pname === FRAMEBUFFER_BINDING && drawFb !== undefined) return drawFb;
          if (pname === ACTIVE_TEXTURE && unit !== undefined) return unit;
          if (pname === TEXTURE_BINDING_2D && tex2d && unit !== undefined && unit in tex2d) {
            return tex2d[unit];
          }
        }
        if (pname === TEXTURE_BINDING_2D && unit === undefined) {
          unit = real.getParameter.call(ctx, ACTIVE_TEXTURE);
        }
        var value = real.getParameter.call(ctx, pname);
        if (lost()) return value;
        if (pname === FRAMEBUFFER_BINDING) drawFb = value;
        else if (pname === ACTIVE_TEXTURE) unit = value;
        else if (pname === TEXTURE_BINDING_2D && unit !== undefined) {
          if (!tex2d) tex2d = {};
          tex2d[unit] = value;
        }
        return value;
      });
    }

    var register = GL.registerContext;
    GL.registerContext = function(ctx, attributes) {
      patch(ctx);
      return register(ctx, attributes);
    };
  },

  // As Emscripten's own; named here so the context above is answered in every game.
  glGetError__deps: ['$tolvarWebGlAnswers'],
  glGetError: function() {
    var error = GLctx.getError() || GL.lastError;
    GL.lastError = 0;
    return error;
  },
});
