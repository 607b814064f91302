#!/usr/bin/env python3
"""The web package as a game's project meets it, from a tolvar web build tree:

1. `cmake --install` into a temporary prefix, which is then moved elsewhere;
2. the prefix holds the library, the headers, the bundled Allegro with SDL2 and FreeType
   (static), the page template and a game's CMake functions;
3. examples/drift and examples/skiff build against it under Emscripten's toolchain as the
   README says (emcmake cmake -DCMAKE_FIND_ROOT_PATH=<prefix>), and each <game>_release makes
   the web zip: unpacked into an empty folder it holds the page at its root and the licences
   (tests/package/archives.py), and its page runs the game in headless Chromium from there,
   on the files packed once with it (tests/web/run.mjs --drift, --skiff).

    tests/package/check_web.py --build build-web

Work files stay in <build>/package-check/.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check import Failed, cache_value, check, install_and_move, run  # noqa: E402
from archives import LINKED, check_found_in, game_release  # noqa: E402

EXPECTED = [
    "lib/libtolvar.a",
    "lib/tolvar/allegro/lib/liballegro-static.a",
    "lib/tolvar/allegro/lib/libSDL2.a",
    "lib/tolvar/allegro/lib/libfreetype.a",
    "lib/tolvar/allegro/lib/pkgconfig/allegro-static-5.pc",
    "lib/tolvar/allegro/include/allegro5/allegro.h",
    "lib/cmake/tolvar/tolvarConfig.cmake",
    "lib/cmake/tolvar/TolvarGame.cmake",
    "lib/cmake/tolvar/game/index.html",
    "include/tolvar/game/Game.h",
    "share/tolvar/assets/fonts/DejaVuSans.ttf",
    "share/tolvar/licenses/SDL2-LICENSE.txt",
]
def page(game):
    """A game's web zip: the page, the program, its packed files."""
    return ["index.html"] + [f"{game}{end}" for end in (".js", ".wasm", "-files.js", "-files.data",
                                                       "-page.js", "-page.css")]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="a configured and built web tolvar tree")
    ap.add_argument("--emcmake", default="emcmake")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    source = cache_value(build, "CMAKE_HOME_DIRECTORY")
    cmake = cache_value(build, "CMAKE_COMMAND")
    work = os.path.join(build, "package-check")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    top = tempfile.mkdtemp(prefix="tolvar-package-web-")
    try:
        prefix = install_and_move(cmake, build, top)
        missing = [p for p in EXPECTED if not os.path.isfile(os.path.join(prefix, p))]
        check(not missing, f"the prefix lacks {missing}")
        # The README's line: Emscripten's toolchain searches its own root only; the prefix
        # is one more. skiff's page packs its data folder's files too.
        pages = {}
        # skiff's page carries its icon (tolvar_game's ICON) beside it.
        for game, extra in (("drift", []), ("skiff", ["icon.png"])):
            built = os.path.join(work, f"{game}-web")
            run([args.emcmake, cmake, "-S", os.path.join(source, "examples", game), "-B", built,
                 f"-DCMAKE_FIND_ROOT_PATH={prefix}", "-DCMAKE_BUILD_TYPE=Release"])
            check_found_in(built, prefix, game)
            pages[game] = game_release(cmake, built, game, "-web.zip",
                                       os.path.join(top, f"{game}-zip"), page(game) + extra,
                                       LINKED["web"] + ["DejaVu-LICENSE.txt"], at_root=True)
        print(run(["node", os.path.join(source, "tests", "web", "run.mjs"), "--drift",
                   pages["drift"], "--skiff", pages["skiff"]])[-2000:], flush=True)
    except Failed as e:
        print(f"package (web): FAILED: {e}")
        return 1
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("package (web): the installed web package builds drift's and skiff's web zips, whose "
          "pages run from an empty folder")
    return 0


if __name__ == "__main__":
    sys.exit(main())
