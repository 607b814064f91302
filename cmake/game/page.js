// The game's page (index.html): fits the canvas to whole device pixels, shows the log and the
// exit status. A file of its own, so a server's Content-Security-Policy may forbid inline
// scripts (script-src 'self'). Runs before the packed files' loader and the program.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const logView = document.getElementById("log");
  const lines = [];
  // The right button is the game's, not the browser's menu.
  canvas.addEventListener("contextmenu", e => e.preventDefault());

  // The canvas holds the game's pixels (its size set by the program); on the page each of them
  // is shown as a whole number of device pixels: the largest whole share of the device pixel
  // ratio, at least one. Left alone while the browser shows the canvas full-screen.
  function fitToDevicePixels() {
    if (document.fullscreenElement) return;
    const ratio = window.devicePixelRatio || 1;
    const blocks = Math.max(1, Math.floor(ratio + 1e-6));
    canvas.style.width = canvas.width * blocks / ratio + "px";
    canvas.style.height = canvas.height * blocks / ratio + "px";
  }
  new MutationObserver(fitToDevicePixels)
    .observe(canvas, { attributes: true, attributeFilter: ["width", "height"] });
  document.addEventListener("fullscreenchange", fitToDevicePixels);
  (function watchRatio() {
    matchMedia("(resolution: " + window.devicePixelRatio + "dppx)")
      .addEventListener("change", () => { fitToDevicePixels(); watchRatio(); }, { once: true });
  })();

  function log(text) {
    console.log(text);
    lines.push(text);
    logView.textContent += text + "\n";
  }

  // The program's own lines, without the trace of what it made and released.
  function errorLines() {
    return lines.filter(l => !/^> [+-] .* ! ?$/.test(l) && !/^> init \w+ ! ?$/.test(l) &&
                             !/^> frames /.test(l));
  }

  function ended(code) {
    if (document.body.dataset.exitStatus !== undefined) return;
    document.body.dataset.exitStatus = String(code);
    if (code === 0) {
      status.textContent = "The game has ended.";
    } else {
      status.className = "error";
      status.textContent = "The game stopped with an error (exit status " + code + "):\n" +
                           errorLines().join("\n");
      document.getElementById("log-panel").open = true;
    }
    if (document.fullscreenElement) document.exitFullscreen();
  }

  // What the packed files' loader (above the program) has added stays.
  window.Module = Object.assign(window.Module || {}, {
    canvas: canvas,
    print: log,
    printErr: log,
    onRuntimeInitialized: function () { status.textContent = "Running"; canvas.focus(); },
    onExit: ended,
    onAbort: function (what) {
      document.body.dataset.exitStatus = "abort";
      status.className = "error";
      status.textContent = "The game stopped: " + what;
    },
  });
  // The program's code compiled while the scripts below still load, from the response the page
  // preloads (index.html), rather than once the last of them has run. A server that does not
  // send it as application/wasm cannot stream it: it is then compiled from its bytes. A page
  // without that preload leaves the loading to the program's own script.
  const preload = document.querySelector('link[rel="preload"][type="application/wasm"]');
  if (preload) {
    const fetched = () => fetch(preload.href, { credentials: "same-origin" }).then(r => {
      if (!r.ok) throw new Error(preload.href + ": HTTP " + r.status);
      return r;
    });
    const compiled = WebAssembly.compileStreaming(fetched()).catch(
      () => fetched().then(r => r.arrayBuffer()).then(bytes => WebAssembly.compile(bytes)));
    window.Module.instantiateWasm = function (imports, receive) {
      compiled.then(module => WebAssembly.instantiate(module, imports)
        .then(instance => receive(instance, module)))
        .catch(e => window.Module.onAbort("the program's code did not load: " + (e.message || e)));
      return {};
    };
  }
  window.addEventListener("error", e => log("page error: " + e.message));
  // The program's end unwinds the browser's call into it by throwing its exit status.
  window.addEventListener("unhandledrejection", e => {
    if (e.reason && e.reason.name === "ExitStatus") e.preventDefault();
    else log("page error: " + (e.reason && e.reason.message || e.reason));
  });
})();
