"""A game's release archive (the <target>_release target of cmake/TolvarGame.cmake) as a
player gets it: unpacked into an empty folder, it holds exactly the game's files and
licenses/, each licence the very file of what the program holds, each named in
licenses/README.txt (FreeType's with its credit line)."""

import os
import re
import tarfile
import zipfile

from check import check

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# licenses/<name>: the file it must be.
LICENCES = {
    "Allegro-LICENSE.txt": "third_party/allegro/LICENSE.txt",
    "FreeType-FTL.txt": "third_party/freetype/docs/FTL.TXT",
    "SDL2-LICENSE.txt": "third_party/sdl2/LICENSE.txt",
    "minimp3-LICENSE.txt": "third_party/minimp3/LICENSE",
    "libogg-COPYING.txt": "third_party/libogg/COPYING",
    "libvorbis-COPYING.txt": "third_party/libvorbis/COPYING",
    "zlib-LICENSE.txt": "third_party/zlib/LICENSE",
    "libpng-LICENSE.txt": "third_party/libpng/LICENSE",
    "DejaVu-LICENSE.txt": "assets/fonts/LICENSE-DejaVu.txt",
    "LICENSE-icon.txt": "assets/icon/LICENSE-icon.txt",
}
CREDIT = "Portions of this software are copyright © 2026 The FreeType Project"
# What each platform's program holds of the bundled libraries (cmake/Allegro.cmake; on Windows
# the icon's libpng and zlib, cmake/Png.cmake).
LINKED = {
    "linux": ["Allegro-LICENSE.txt", "minimp3-LICENSE.txt"],
    "windows": ["Allegro-LICENSE.txt", "FreeType-FTL.txt", "minimp3-LICENSE.txt",
                "libogg-COPYING.txt", "libvorbis-COPYING.txt", "zlib-LICENSE.txt",
                "libpng-LICENSE.txt"],
    "web": ["Allegro-LICENSE.txt", "FreeType-FTL.txt", "minimp3-LICENSE.txt",
            "libogg-COPYING.txt", "libvorbis-COPYING.txt", "SDL2-LICENSE.txt",
            "zlib-LICENSE.txt", "libpng-LICENSE.txt"],
}


def unpack(archive, into):
    """Unpacks into an empty folder; returns the paths inside, relative to it."""
    os.makedirs(into)
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            z.extractall(into)
        # zipfile drops the mode bits; Wine runs a program whatever they are.
    else:
        with tarfile.open(archive) as t:
            t.extractall(into)
    found = []
    for root, _, files in os.walk(into):
        found += [os.path.relpath(os.path.join(root, f), into) for f in files]
    return sorted(found)


def check_archive(archive, into, folder, files, licences):
    """Unpacks archive into the empty folder `into` and checks it holds `files` and
    licenses/ with `licences` and README.txt, nothing else, under `folder` (None: at its
    root). Returns where the game's files are."""
    found = unpack(archive, into)
    top = f"{folder}/" if folder else ""
    want = sorted(top + p for p in files + [f"licenses/{n}" for n in licences + ["README.txt"]])
    name = os.path.basename(archive)
    check(found == want, f"{name} holds {found}, want {want}")
    here = os.path.join(into, folder) if folder else into
    with open(os.path.join(here, "licenses", "README.txt"), encoding="utf-8") as f:
        readme = f.read()
    for n in licences:
        with open(os.path.join(here, "licenses", n), "rb") as a, \
                open(os.path.join(REPO, LICENCES[n]), "rb") as b:
            check(a.read() == b.read(), f"{name}: licenses/{n} is not {LICENCES[n]}")
        check(f": {n}\n" in readme, f"{name}: licenses/README.txt does not name {n}")
    if "FreeType-FTL.txt" in licences:
        check(CREDIT in readme, f"{name}: licenses/README.txt lacks FreeType's credit line")
    return here


def check_found_in(built, prefix, game):
    """The game's build found tolvar in the moved prefix, not anywhere else."""
    from check import cache_value  # defined after check.py takes this module in
    found = cache_value(built, "tolvar_DIR")
    check(found == os.path.join(prefix, "lib", "cmake", "tolvar"),
          f"{game} found tolvar in {found}, not in the moved prefix")


def game_release(cmake, built, game, suffix, into, files, licences, at_root=False):
    """Builds the game's <game>_release target in built and checks the one archive it makes,
    ending in suffix, as a player unpacks it into the empty folder `into` (check_archive):
    its files under a folder named as the archive, or at its root. Returns where the game's
    files are."""
    from check import run  # defined after check.py takes this module in
    run([cmake, "--build", built, "--parallel", "2", "--target", f"{game}_release"])
    dist = os.path.join(built, "dist")
    made = [n for n in os.listdir(dist) if n.endswith(suffix)]
    check(len(made) == 1, f"{game}_release made {os.listdir(dist)}")
    folder = None if at_root else re.sub(r"\.(tar\.gz|zip)$", "", made[0])
    return check_archive(os.path.join(dist, made[0]), into, folder, files, licences)
