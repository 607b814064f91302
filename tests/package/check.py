#!/usr/bin/env python3
"""The package as a game's project meets it, from a built tolvar tree:

1. `cmake --install` into a temporary prefix, which is then moved elsewhere;
2. the prefix holds the library, real header files, the program, config.ini, the font
   and its licence, the package config and version file; a bundled Allegro whole in a
   folder of its own (lib/tolvar/allegro/), none at the prefix's root; no path of the source
   tree, the build tree or the first prefix; the program's RUNPATH is relative to
   itself, it resolves every library, and it runs from the moved prefix;
3. the version file accepts 0.3 and 0.3.0 only; a program on the package alone decodes
   WAV, Ogg Vorbis and MP3 and opens ALSA's null device;
4. examples/drift builds against the moved prefix (find_package), and along with the
   source tree (add_subdirectory, with no tests, benchmark or GoogleTest);
5. both builds of drift run on the end-to-end suite's X server: the first through the
   whole example group, the second through its scene case;
6. examples/skiff builds against the moved prefix and makes its archive (skiff_release):
   unpacked into an empty folder it holds its data folder's files, the font and the
   licences, and runs from there through its sprite and recorded-sound cases;
7. every ```cpp block of README.md and docs/*.md builds against the moved prefix, each a
   project of its own made from the README's CMakeLists.txt (see build_readme_code), and the
   complete game among them runs on that X server from a copy of the installed config.ini
   and font.

    tests/package/check.py --build build

Work files stay in <build>/package-check/; failed end-to-end cases leave their evidence
in <build>/e2e-results/package-*/ (the README's game in package-readme/).
"""

import argparse
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections import namedtuple

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from harness import (LOG_END, LOG_START, PACING_LINE,  # noqa: E402
                     App, Context, Failure, Rect, check_log, game_log, wait_for)
from xserver import XError, XServer, spawn, stop_process  # noqa: E402


class Failed(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failed(message)


sys.path.insert(0, HERE)
# archives.py raises this module's Failed, also when it runs as the program.
sys.modules.setdefault("check", sys.modules[__name__])
from archives import LINKED, check_found_in, game_release  # noqa: E402


def run(args, **kw):
    """Runs a command, its output kept in the log; fails with the output's end."""
    print("+ " + " ".join(args), flush=True)
    res = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if res.returncode != 0:
        raise Failed(f"{args[0]} failed with status {res.returncode}:\n{res.stdout[-4000:]}")
    return res.stdout


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep and key.split(":")[0] == name:
                return value
    raise Failed(f"{name} is not in {build}/CMakeCache.txt")


# -- the installed tree ------------------------------------------------------

EXPECTED = [
    "bin/tolvar",
    "lib/libtolvar.a",
    "lib/cmake/tolvar/tolvarConfig.cmake",
    "lib/cmake/tolvar/tolvarConfigVersion.cmake",
    "lib/cmake/tolvar/tolvarTargets.cmake",
    "share/tolvar/config.ini",
    "share/tolvar/assets/fonts/DejaVuSans.ttf",
    "share/tolvar/assets/fonts/LICENSE-DejaVu.txt",
    "share/tolvar/assets/icon/tolvar.png",
    "share/tolvar/assets/icon/LICENSE-icon.txt",
    "include/tolvar/game/Game.h",
    "include/tolvar/game/TolvarGame.h",
    "include/tolvar/window/Window.h",
]


def install_and_move(cmake, build, top):
    """Installs the build under top, then moves the prefix elsewhere, as a player or a
    packager may; returns the moved prefix."""
    first = os.path.join(top, "installed")
    run([cmake, "--install", build, "--prefix", first])
    prefix = os.path.join(top, "moved", "elsewhere")
    os.makedirs(os.path.dirname(prefix))
    os.rename(first, prefix)
    return prefix


def check_layout(prefix, source):
    for rel in EXPECTED:
        check(os.path.isfile(os.path.join(prefix, rel)), f"the prefix lacks {rel}")
    # Every public header, as a file of its own with the same text; no private one.
    public = os.path.join(source, "include", "tolvar")
    for folder in ("app", "game", "window"):
        for name in sorted(os.listdir(os.path.join(public, folder))):
            installed = os.path.join(prefix, "include", "tolvar", folder, name)
            check(os.path.isfile(installed) and not os.path.islink(installed),
                  f"include/tolvar/{folder}/{name} is missing or a link")
            with open(installed, "rb") as a, open(os.path.join(public, folder, name), "rb") as b:
                check(a.read() == b.read(), f"include/tolvar/{folder}/{name} differs from "
                      f"include/tolvar/{folder}/{name} of the sources")
    for private in ("window/Monitors.h", "window/KeyLatches.h", "window/Desktop.h",
                    "game/Settings.h", "game/ConfigFile.h"):
        check(not os.path.exists(os.path.join(prefix, "include", "tolvar", private)),
              f"the private header {private} is installed")


def bundled_allegro_dir(build):
    """Where the build installs its own Allegro under the prefix, or None for the system's:
    the package config it generated names the folder."""
    with open(os.path.join(build, "tolvarConfig.cmake")) as f:
        m = re.search(r'set\(_tolvar_allegro_pc_dir "([^"]*)"\)', f.read())
    check(m, "tolvarConfig.cmake does not say where the Allegro it was built with is")
    pc_dir = m.group(1)
    if not pc_dir:
        return None
    check(pc_dir.endswith("/lib/pkgconfig"), f"Allegro's pkg-config folder {pc_dir} is not "
          "the lib/pkgconfig of a folder of its own")
    return pc_dir[:-len("/lib/pkgconfig")]


def check_allegro_apart(prefix, allegro_dir):
    """No Allegro file at the prefix's own include/, lib/ or lib/pkgconfig/, where another
    Allegro lives; the bundled one whole in its folder, its pkg-config files naming that
    folder wherever the prefix now stands."""
    at_root = [os.path.join(d, name)
               for d in ("include", "lib", os.path.join("lib", "pkgconfig"))
               if os.path.isdir(os.path.join(prefix, d))
               for name in os.listdir(os.path.join(prefix, d)) if "allegro" in name.lower()]
    check(not at_root, f"Allegro files at the prefix's root: {at_root}")
    if allegro_dir is None:
        return
    here = os.path.join(prefix, allegro_dir)
    for rel in ("include/allegro5/allegro.h", "lib/liballegro-static.a",
                "lib/pkgconfig/allegro-static-5.pc", "LICENSE.txt"):
        check(os.path.isfile(os.path.join(here, rel)), f"the prefix lacks {allegro_dir}/{rel}")
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(here, "lib", "pkgconfig"))
    flags = run(["pkg-config", "--cflags", "--libs", "allegro-static-5"], env=env).split()
    want = {"-I" + os.path.join(here, "include"), "-L" + os.path.join(here, "lib")}
    got = {os.path.normpath(f[2:]) for f in flags if f[:2] in ("-I", "-L")}
    check({w[2:] for w in want} <= got,
          f"pkg-config in the moved prefix gives {flags}, want {sorted(want)}")


def check_no_paths(prefix, paths):
    """No installed file (the binaries' debug information included) names these paths."""
    found = []
    for root, dirs, files in os.walk(prefix):
        for name in dirs + files:
            path = os.path.join(root, name)
            check(not os.path.islink(path), f"{os.path.relpath(path, prefix)} is a link")
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                data = f.read()
            found += [f"{os.path.relpath(path, prefix)} holds {p}" for p in paths
                      if p.encode() in data]
    check(not found, "installed files name paths of this machine:\n  " + "\n  ".join(found))


def check_program(prefix):
    exe = os.path.join(prefix, "bin", "tolvar")
    dynamic = run(["readelf", "-d", exe])
    check("(RPATH)" not in dynamic, f"bin/tolvar has an RPATH:\n{dynamic}")
    runpath = re.findall(r"\(RUNPATH\).*\[(.*)\]", dynamic)
    for entry in ":".join(runpath).split(":"):
        check(entry == "" or entry.startswith("$ORIGIN"),
              f"bin/tolvar's RUNPATH entry {entry!r} is not relative to the program")
    libs = run(["ldd", exe])
    check("not found" not in libs, f"bin/tolvar does not find every library:\n{libs}")


def run_in_folder(x, exe, share, title, expected_log=LOG_START + LOG_END):
    """Starts exe in the folder share, on the config.ini and font found there, on the suite's
    X server x: a window titled title; Escape ends it with the usual log (the test scene's,
    unless told)."""
    name = os.path.basename(exe)
    print(f"+ {exe} in {share}, on a private X server, then Escape", flush=True)
    log_path = os.path.join(tempfile.mkdtemp(prefix="tolvar-package-run-"), "stdout.txt")
    proc = None
    try:
        with open(log_path, "wb") as out:
            proc = spawn([exe], cwd=share, env=x.env(), stdout=out, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not x.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                        check=False).split():
            check(proc.poll() is None, f"{name} exited with {proc.returncode} at start")
            check(time.monotonic() < deadline, f"{name} showed no window within 20 s")
            time.sleep(0.1)
        # A key pressed before the first pass of the loop is not seen: press until it ends.
        for _ in range(20):
            x.run("xdotool", "keydown", "Escape")
            time.sleep(0.15)
            x.run("xdotool", "keyup", "Escape")
            try:
                proc.wait(1.0)
                break
            except subprocess.TimeoutExpired:
                pass
        check(proc.poll() == 0, f"{name} ended with {proc.poll()} after Escape")
        with open(log_path) as f:
            log = f.read()
        # The pacing line comes once the first frames are measured (cases_pacing checks it).
        got = PACING_LINE.sub("", log)
        check(expected_log.fullmatch(got) is not None if isinstance(expected_log, re.Pattern)
              else got == expected_log, f"{name} logged {log!r}")
    finally:
        stop_process(proc)
        shutil.rmtree(os.path.dirname(log_path), ignore_errors=True)


# -- a game's project --------------------------------------------------------

VERSION_PROBE = """cmake_minimum_required(VERSION 3.25)
project(probe NONE)
foreach(v IN ITEMS 0.3 0.3.0 0.2 0.4 1.0)
  find_package(tolvar ${v} CONFIG QUIET)
  message(STATUS "tolvar ${v}: ${tolvar_FOUND}")
  unset(tolvar_FOUND)
endforeach()
"""


def check_versions(cmake, prefix, work):
    src = os.path.join(work, "version-probe")
    os.makedirs(src)
    with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
        f.write(VERSION_PROBE)
    out = run([cmake, "-S", src, "-B", os.path.join(src, "build"), f"-DCMAKE_PREFIX_PATH={prefix}"])
    got = dict(re.findall(r"tolvar (\S+): (\S*)", out))
    want = {"0.3": "1", "0.3.0": "1", "0.2": "0", "0.4": "0", "1.0": "0"}
    got = {k: "1" if v in ("1", "TRUE", "ON") else "0" for k, v in got.items()}
    check(got == want, f"find_package(tolvar <version>) found: {got}, want {want}")


# A game's sound through the package alone: its audio and acodec add-ons' headers, and their
# libraries with what they link in turn (PulseAudio, ALSA, Vorbis; minimp3 inside), found
# through tolvar::tolvar. Installing the audio add-on makes its samples possible whether or
# not a driver opens; decoding needs none.
SOUND_PROBE_CMAKE = """cmake_minimum_required(VERSION 3.25)
project(sound_probe CXX)
find_package(tolvar 0.3 CONFIG REQUIRED)
add_executable(sound_probe main.cpp)
target_link_libraries(sound_probe PRIVATE tolvar::tolvar)
"""
SOUND_PROBE_MAIN = r"""#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <cstdio>
int main(int argc, char** argv) {
    if (!al_init()) return 1;
    al_set_config_value(al_get_system_config(), "audio", "driver", "alsa");
    al_set_config_value(al_get_system_config(), "alsa", "device", "null");
    const bool driver = al_install_audio();
    if (!al_init_acodec_addon()) return 1;
    std::printf("driver %d\n", driver ? 1 : 0);
    for (int i = 1; i < argc; ++i) {
        ALLEGRO_SAMPLE* sample = al_load_sample(argv[i]);
        std::printf("%u\n", sample ? al_get_sample_length(sample) : 0u);
        if (sample) al_destroy_sample(sample);
    }
    al_uninstall_audio();
    return 0;
}
"""


def check_sound(cmake, source, prefix, allegro_dir, work, options):
    if allegro_dir:
        # minimp3 is compiled into the bundled acodec add-on: its licence goes with it.
        check(os.path.isfile(os.path.join(prefix, allegro_dir, "minimp3", "LICENSE")),
              f"{allegro_dir}/minimp3/LICENSE is not installed")
    src = os.path.join(work, "sound-probe")
    os.makedirs(src)
    for name, text in (("CMakeLists.txt", SOUND_PROBE_CMAKE), ("main.cpp", SOUND_PROBE_MAIN)):
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    build = os.path.join(src, "build")
    run([cmake, "-S", src, "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}"] + options)
    run([cmake, "--build", build])
    fixtures = os.path.join(source, "tests", "unit", "audio", "fixtures")
    out = run([os.path.join(build, "sound_probe")] +
              [os.path.join(fixtures, f) for f in ("tone.wav", "tone.ogg", "tone.mp3")])
    # The frames of each (tests/unit/audio/SampleDecodeTest.cpp), and ALSA's null device open.
    check(out.split() == ["driver", "1", "2205", "2205", "3456"],
          f"the sound probe built on the package printed {out!r}")


def build_example(cmake, source, work, name, options, example="drift"):
    build = os.path.join(work, name)
    run([cmake, "-S", os.path.join(source, "examples", example), "-B", build] + options)
    run([cmake, "--build", build, "--parallel", "2"])
    exe = os.path.join(build, example)
    check(os.access(exe, os.X_OK), f"{name}: no {example} was built")
    return build, exe


def run_e2e(exe, results, *selection, group="example"):
    args = [sys.executable, os.path.join(os.path.dirname(HERE), "e2e", "run.py"), "--exe", exe,
            "--results", results, "--group", group, *selection]
    print("+ " + " ".join(args), flush=True)
    res = subprocess.run(args)
    check(res.returncode == 0, f"the {group} group failed on {exe}")


# What skiff's archive holds besides its licences: its settings, its data folder's files at
# the root, tolvar's font, the program and its desktop entry.
SKIFF_FILES = ["config.ini", "assets/fonts/DejaVuSans.ttf", "bell.wav", "boat.png", "icon.png",
               "tide.ogg"]


# -- the README's code -------------------------------------------------------

Block = namedtuple("Block", "doc lang line text")  # line: the doc's line of the first code line

# The info strings a README may give a C++ block.
CPP = {"cpp", "c++", "cxx"}

# A block holding a main() is a whole program; any other is a fragment.
MAIN = re.compile(r"^int main\(", re.M)
# The line of the README's CMakeLists.txt that makes the game of main.cpp.
GAME_TARGET = re.compile(r"^add_executable\((\w+) main\.cpp\)$", re.M)
# A failed step's output lines that say nothing of the cause: make's own, progress, status.
NOISE = re.compile(r"^(g?make(\[\d+\])?: |\[ *\d+%\] |-- )")

# What the README's complete game draws: its background and, at the logical pixel under the
# pointer, its marker.
README_BACKGROUND = (30, 30, 60)
README_MARKER = (255, 255, 0)
# On the second monitor, away from the game's window (on the first).
AWAY = (3200, 700)


def doc_paths(source):
    """The documents whose code the check builds: README.md, then docs/*.md."""
    docs = os.path.join(source, "docs")
    return [os.path.join(source, "README.md")] + sorted(
        os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))


def readme_blocks(path, source):
    """The fenced code blocks of a Markdown file (fences at the start of a line), each named
    by its path relative to source."""
    doc = os.path.relpath(path, source)
    blocks, lang, start, lines = [], None, 0, []
    with open(path) as f:
        for n, line in enumerate(f, 1):
            if lang is None:
                if line.startswith("```"):
                    lang, start, lines = (line[3:].split() or [""])[0].lower(), n + 1, []
            elif line.strip() == "```":
                blocks.append(Block(doc, lang, start, "".join(lines)))
                lang = None
            else:
                lines.append(line)
    check(lang is None, f"{doc}: the block opened at line {start - 1} is never closed")
    return blocks


def describe(block):
    return f"{block.doc}:{block.line} (```{block.lang}, {block.text.partition(chr(10))[0]!r})"


def slug(block):
    """The block's project folder: its document and line (readme-311, docs-making-a-game-73)."""
    name = re.sub(r"[^a-z0-9]+", "-", os.path.splitext(block.doc)[0].lower()).strip("-")
    return f"{name}-{block.line}"


def failed_step(args):
    """Runs a configure or build step: None when it succeeds, else what it said of why."""
    print("+ " + " ".join(args), flush=True)
    res = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if res.returncode == 0:
        return None
    lines = [line for line in res.stdout.splitlines() if not NOISE.match(line)]
    return "\n".join(lines[:60]).strip()


def build_readme_code(cmake, source, work, prefix, options):
    """Builds every ```cpp block of README.md and docs/*.md against the moved prefix, each in a
    project of its own: the game's CMakeLists.txt (the one ```cmake block of them all that
    builds main.cpp) as written, with the block as main.cpp. A block with a main() is the game
    it links; any other is a fragment of that game's sources: the same project makes it an
    object library, compiled whole but not linked, so it must name its own includes. A #line
    directive makes the compiler name the document's lines. Fails naming every block that does
    not build, with the compiler's (or CMake's) errors; returns the complete game's
    executable."""
    blocks = [b for path in doc_paths(source) for b in readme_blocks(path, source)]
    projects = [b for b in blocks if b.lang == "cmake" and GAME_TARGET.search(b.text)]
    check(len(projects) == 1, f"the documents have {len(projects)} ```cmake blocks that build "
          f"main.cpp {[describe(b) for b in projects]}; the game's CMakeLists.txt is to be one")
    lists = projects[0].text
    target = GAME_TARGET.search(lists).group(1)
    code = [b for b in blocks if b.lang in CPP]
    games = [b for b in code if MAIN.search(b.text)]
    check(len(games) == 1, f"the documents have {len(games)} ```cpp blocks with a main() "
          f"{[describe(b) for b in games]}; the check runs one, the complete game")
    errors = []
    for block in code:
        src = os.path.join(work, f"{slug(block)}")
        build = os.path.join(src, "build")
        os.makedirs(src)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write(lists if block in games else
                    GAME_TARGET.sub(r"add_library(\1 OBJECT main.cpp)", lists))
        with open(os.path.join(src, "main.cpp"), "w") as f:
            f.write(f'#line {block.line} "{os.path.join(source, block.doc)}"\n{block.text}')
        # The config.ini the project's tolvar_game names, as a game starting from tolvar's.
        shutil.copy(os.path.join(prefix, "share", "tolvar", "config.ini"), src)
        why = failed_step([cmake, "-S", src, "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}"]
                          + options)
        if why is not None:
            errors.append(f"{describe(block)} does not configure with the CMakeLists.txt of "
                          f"{describe(projects[0])}:\n{why}")
            continue
        found = cache_value(build, "tolvar_DIR")
        check(found == os.path.join(prefix, "lib", "cmake", "tolvar"),
              f"{describe(block)} found tolvar in {found}, not in the moved prefix")
        why = failed_step([cmake, "--build", build])
        if why is not None:
            errors.append(f"{describe(block)} does not build:\n{why}")
    check(not errors, "\n".join(errors))
    exe = os.path.join(work, slug(games[0]), "build", target)
    check(os.access(exe, os.X_OK), f"{describe(games[0])} built no {target}")
    return exe


class ReadmeGame(App):
    first_frame = README_BACKGROUND


def scene(shot, rect):
    """(pixels of the README's background, box of its marker's pixels) within rect."""
    if shot is None:
        return None
    image = shot.crop(*rect)
    return image.count(README_BACKGROUND), image.bbox(README_MARKER)


def run_readme_game(x, exe, prefix, scratch, results):
    """Runs the README's complete game on the suite's X server x from a folder holding a copy
    of the installed config.ini and font, as the README says it runs: with the pointer away
    its whole image is the background; over it, the one logical pixel under the pointer is
    marked; Escape ends it with the usual log. A failure leaves its evidence in results."""
    share = os.path.join(prefix, "share", "tolvar")
    ini = configparser.ConfigParser()
    with open(os.path.join(share, "config.ini")) as f:
        ini.read_string("[global]\n" + f.read())  # its first keys come before any section
    W, H, zoom = (ini.getint("Screen", k) for k in ("screenW", "screenH", "zoom"))
    print(f"+ {exe} in a copy of {share}, on the same X server", flush=True)
    dest = os.path.join(results, "package-readme")
    shutil.rmtree(dest, ignore_errors=True)
    t = Context(x, exe, scratch, "readme-game")
    try:
        app = ReadmeGame(t, {"title": ini.get("global", "title")}, font=None, config=False)
        shutil.copytree(share, app.dir, dirs_exist_ok=True)
        x.run("xdotool", "mousemove", *map(str, AWAY))
        app.start()
        app.window()
        rect = app.geometry()
        check((rect.w, rect.h) == (W * zoom, H * zoom),
              f"the window is {rect.w}x{rect.h}, want {W}x{H} at zoom {zoom}")
        wait_for(f"the whole image in {README_BACKGROUND}", lambda: scene(app.shot(), rect),
                 lambda seen: seen == (rect.w * rect.h, None), alive=app.alive)
        lx, ly = W // 3, H // 4
        x.run("xdotool", "mousemove", str(rect.x + lx * zoom + zoom // 2),
              str(rect.y + ly * zoom + zoom // 2))
        mark = Rect(rect.x + lx * zoom, rect.y + ly * zoom, zoom, zoom)
        want = (rect.w * rect.h - zoom * zoom, (mark.x, mark.y, mark.x + zoom, mark.y + zoom))
        wait_for(f"logical ({lx}, {ly}) alone marked, at {tuple(mark)}",
                 lambda: scene(app.shot(), rect), lambda seen: seen == want, alive=app.alive)
        status = app.quit()
        check(status == 0, f"it ended with {status} after Escape")
        check_log(app, game_log())
    except (Failed, Failure, XError) as e:
        saved = t.save_artifacts(dest)
        raise Failed(f"the README's game: {e}\n  evidence in {dest}/: {', '.join(saved)}")
    finally:
        t.cleanup()


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="a configured and built tolvar build tree")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    source = cache_value(build, "CMAKE_HOME_DIRECTORY")
    cmake = cache_value(build, "CMAKE_COMMAND")
    common = [f"-DCMAKE_CXX_COMPILER={cache_value(build, 'CMAKE_CXX_COMPILER')}",
              f"-DCMAKE_BUILD_TYPE={cache_value(build, 'CMAKE_BUILD_TYPE')}"]
    work = os.path.join(build, "package-check")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    results = os.path.join(build, "e2e-results")

    top = tempfile.mkdtemp(prefix="tolvar-package-")
    try:
        prefix = install_and_move(cmake, build, top)

        check_layout(prefix, source)
        check_allegro_apart(prefix, bundled_allegro_dir(build))
        check_no_paths(prefix, [source, build, os.path.join(top, "installed")])
        check_program(prefix)
        check_versions(cmake, prefix, work)
        check_sound(cmake, source, prefix, bundled_allegro_dir(build), work, common)

        build_example(cmake, source, work, "drift-package",
                      common + [f"-DCMAKE_PREFIX_PATH={prefix}"])
        check_found_in(os.path.join(work, "drift-package"), prefix, "drift")
        # drift's archive made from the package (tolvar_game's drift_release): unpacked into
        # an empty folder, it holds the game's files and licences and runs from there.
        linked = LINKED["linux"] if bundled_allegro_dir(build) else []
        drift_folder = game_release(
            cmake, os.path.join(work, "drift-package"), "drift", "-linux-x86_64.tar.gz",
            os.path.join(top, "drift-archive"),
            ["config.ini", "assets/fonts/DejaVuSans.ttf", "drift", "drift.desktop"],
            linked + ["DejaVu-LICENSE.txt"])
        drift = os.path.join(drift_folder, "drift")
        check(os.access(drift, os.X_OK), "the archive's drift is not executable")
        # skiff, the game with a data folder and sound, the same way: from the package to its
        # archive, its sprite and sound cases run from the unpacked folder below.
        skiff_build, _ = build_example(cmake, source, work, "skiff-package",
                                       common + [f"-DCMAKE_PREFIX_PATH={prefix}"], "skiff")
        check_found_in(skiff_build, prefix, "skiff")
        skiff_folder = game_release(
            cmake, skiff_build, "skiff", "-linux-x86_64.tar.gz", os.path.join(top, "skiff-archive"),
            SKIFF_FILES + ["skiff", "skiff.desktop", "skiff.png"],
            linked + ["DejaVu-LICENSE.txt"])
        sub, by_source = build_example(cmake, source, work, "drift-subdir",
                                       common + [f"-DTOLVAR_SOURCE_DIR={source}"])
        targets = run([cmake, "--build", sub, "--target", "help"])
        extra = [t for t in ("tolvar_unit_tests", "tolvar_bench", "tolvar_config_fuzzer")
                 if t in targets]
        check(not extra, f"add_subdirectory also defined {extra}")
        with open(os.path.join(sub, "CMakeCache.txt")) as f:
            check("GTest_DIR" not in f.read(), "add_subdirectory looked for GoogleTest")

        game = build_readme_code(cmake, source, work, prefix, common)

        with XServer() as x:
            run_in_folder(x, os.path.join(prefix, "bin", "tolvar"),
                          os.path.join(prefix, "share", "tolvar"), "tolvar")
            run_in_folder(x, drift, drift_folder, "drift", game_log())
            run_readme_game(x, game, prefix, os.path.join(top, "e2e"), results)
        run_e2e(drift, os.path.join(results, "package-find"))
        run_e2e(os.path.join(skiff_folder, "skiff"), os.path.join(results, "package-skiff"),
                "-k", "sprite_pixels", "-k", "sound_recorded", group="skiff")
        run_e2e(by_source, os.path.join(results, "package-subdir"), "-k", "scene")
    except (Failed, XError) as e:
        print(f"package: FAILED: {e}")
        return 1
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("package: the installed package and the source tree both build a working drift; "
          "the installed package builds skiff's archive and the README's code, and both work")
    return 0


if __name__ == "__main__":
    sys.exit(main())
