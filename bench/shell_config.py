"""The config.ini every benchmark run of the shell reads: the repository's, with the one pacing
line below added to [Screen], in a directory of its own beside the repository's assets.

The pacing key is read by the shell's frame loop once it paces its frames; until then the line
is ignored and the shell runs unpaced in every round. Both lines are kept here only.
"""

import os

# The unpaced rounds (shell against baseline and SDL2): every frame as fast as it can be drawn.
UNPACED = "frameRate = 0"
# The paced comparison: 60 frames a second, as raylib, SFML and SDL2 are asked for.
PACED = "frameRate = 60"


def make_run_dir(repo, where, pacing_line):
    """Writes where/config.ini and links where/assets; returns where."""
    with open(os.path.join(repo, "config.ini")) as f:
        lines = f.read().splitlines()
    out = []
    for ln in lines:
        out.append(ln)
        if ln.strip() == "[Screen]":
            out.append(pacing_line)
    if pacing_line not in out:
        raise SystemExit("config.ini has no [Screen] section")
    os.makedirs(where, exist_ok=True)
    with open(os.path.join(where, "config.ini"), "w") as f:
        f.write("\n".join(out) + "\n")
    link = os.path.join(where, "assets")
    if not os.path.lexists(link):
        os.symlink(os.path.join(repo, "assets"), link)
    return where


def setting(repo, section, key):
    """A value of the repository's config.ini (the logical size, the font)."""
    current = ""
    with open(os.path.join(repo, "config.ini")) as f:
        for ln in f:
            ln = ln.strip()
            if ln.startswith("[") and ln.endswith("]"):
                current = ln[1:-1]
            elif "=" in ln and not ln.startswith("#"):
                k, v = (p.strip() for p in ln.split("=", 1))
                if current == section and k == key:
                    return v
    raise SystemExit(f"config.ini has no [{section}] {key}")
