#!/usr/bin/env python3
"""The Windows package as a game's project meets it, from a cross-built tolvar tree:

1. `cmake --install` into a temporary prefix, which is then moved elsewhere;
2. the prefix holds the program, the library, the public headers, the package config, the
   static Allegro and FreeType it links, their licences, config.ini and the font;
3. examples/drift builds against the moved prefix as the README says, with the toolchain file
   the package installed and -DCMAKE_PREFIX_PATH (find_package), and its drift_release makes
   the zip: unpacked into an empty folder it holds drift.exe, its config.ini and font and the
   licences (tests/package/archives.py); that drift.exe imports system DLLs only and runs
   under Wine on the end-to-end suite's X server (its `example` group);
4. examples/skiff the same, its zip holding its data folder's files too, its sprite and its
   recorded bell checked under Wine (the `skiff` group's two cases).

    tests/package/check_windows.py --build build-windows --wineprefix build-windows/wineprefix

Work files stay in <build>/package-check/.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check import Failed, cache_value, check, install_and_move, run  # noqa: E402
from archives import LINKED, check_found_in, game_release  # noqa: E402

EXPECTED = [
    "bin/tolvar.exe",
    "lib/libtolvar.a",
    "lib/tolvar/allegro/lib/liballegro-static.a",
    "lib/tolvar/allegro/lib/liballegro_ttf-static.a",
    "lib/tolvar/allegro/lib/libfreetype.a",
    "lib/tolvar/allegro/lib/pkgconfig/allegro-static-5.pc",
    "lib/cmake/tolvar/tolvarConfig.cmake",
    "lib/cmake/tolvar/tolvarTargets.cmake",
    "include/tolvar/game/Game.h",
    "lib/tolvar/allegro/include/allegro5/allegro.h",
    "share/tolvar/config.ini",
    "share/tolvar/assets/fonts/DejaVuSans.ttf",
    "share/tolvar/assets/fonts/LICENSE-DejaVu.txt",
    "share/tolvar/assets/icon/tolvar.png",
    "share/tolvar/assets/icon/LICENSE-icon.txt",
    "lib/tolvar/allegro/LICENSE.txt",
    "lib/tolvar/allegro/freetype/FTL.TXT",
    "lib/cmake/tolvar/mingw-w64.cmake",
    "lib/cmake/tolvar/TolvarGame.cmake",
]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="a configured and built Windows tolvar tree")
    ap.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    ap.add_argument("--wineprefix", required=True,
                    help="the Wine prefix to run drift.exe in (made on first use)")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    source = cache_value(build, "CMAKE_HOME_DIRECTORY")
    cmake = cache_value(build, "CMAKE_COMMAND")
    work = os.path.join(build, "package-check")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    top = tempfile.mkdtemp(prefix="tolvar-package-windows-")
    try:
        prefix = install_and_move(cmake, build, top)
        missing = [p for p in EXPECTED if not os.path.isfile(os.path.join(prefix, p))]
        check(not missing, f"the prefix lacks {missing}")

        # The README's line: the package's own toolchain file, the prefix as any other.
        toolchain = os.path.join(prefix, "lib", "cmake", "tolvar", "mingw-w64.cmake")
        results = os.path.join(work, "e2e-results")
        for game, files, group, cases in (
                ("drift", ["config.ini", "assets/fonts/DejaVuSans.ttf"], "example", []),
                # The game with a data folder and sound: its sprite, and its bell recorded
                # through Wine's PulseAudio driver.
                ("skiff", ["config.ini", "assets/fonts/DejaVuSans.ttf", "bell.wav", "boat.png",
                           "icon.png", "tide.ogg"], "skiff",
                 ["-k", "sprite_pixels", "-k", "sound_recorded"])):
            built = os.path.join(work, f"{game}-windows")
            run([cmake, "-S", os.path.join(source, "examples", game), "-B", built,
                 f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
                 f"-DCMAKE_PREFIX_PATH={prefix}",
                 f"-DCMAKE_BUILD_TYPE={cache_value(build, 'CMAKE_BUILD_TYPE')}"])
            check_found_in(built, prefix, game)
            folder = game_release(cmake, built, game, "-windows-x86_64.zip",
                                  os.path.join(top, f"{game}-zip"), files + [f"{game}.exe"],
                                  LINKED["windows"] + ["DejaVu-LICENSE.txt"])
            exe = os.path.join(folder, f"{game}.exe")
            # A zip keeps no Unix mode; run.py takes only an executable file.
            os.chmod(exe, 0o755)
            run([sys.executable, os.path.join(source, "tests", "windows", "imports.py"),
                 "--objdump", args.objdump, exe])
            # On OpenGL, which Wine draws several times faster than Direct3D on the software
            # renderer: the example's cases measure its motion over whole seconds.
            run([sys.executable, os.path.join(source, "tests", "e2e", "run.py"), "--exe", exe,
                 "--wine", "--driver", "opengl", "--wine-prefix", os.path.abspath(args.wineprefix),
                 "--results", os.path.join(results, game), "--group", group, *cases])
    except Failed as e:
        print(f"package (Windows): FAILED: {e}")
        return 1
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("package (Windows): the installed package builds drift's and skiff's zips, whose "
          "programs import system DLLs only and run under Wine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
