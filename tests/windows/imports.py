#!/usr/bin/env python3
"""Checks that Windows programs import system DLLs only, so a player needs nothing but the
.exe: no MinGW runtime (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), no Allegro or
FreeType DLL.

    tests/windows/imports.py [--objdump x86_64-w64-mingw32-objdump] PROGRAM.exe...
"""

import argparse
import re
import subprocess
import sys

# DLLs every 64-bit Windows has in its system folder, in lower case.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "d3d9.dll", "dinput8.dll", "dsound.dll",
    "dwmapi.dll", "dxgi.dll", "gdi32.dll", "gdiplus.dll", "glu32.dll", "hid.dll", "imm32.dll",
    "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll", "psapi.dll",
    "setupapi.dll", "shell32.dll", "shlwapi.dll", "ucrtbase.dll", "user32.dll", "uxtheme.dll",
    "version.dll", "winmm.dll", "ws2_32.dll", "xinput1_3.dll", "xinput1_4.dll",
}


def is_system(dll):
    name = dll.lower()
    # The universal C runtime's API sets (Windows 10 and later, or its update on older ones).
    return name in SYSTEM_DLLS or name.startswith("api-ms-win-")


def imports(objdump, exe):
    res = subprocess.run([objdump, "-p", exe], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True)
    if res.returncode != 0:
        raise SystemExit(f"{objdump} -p {exe} failed: {res.stderr.strip()}")
    if not re.search(r"^\s*Magic\s+020b\b", res.stdout, re.M):
        raise SystemExit(f"{exe} is not a 64-bit Windows program (no PE32+ header)")
    return re.findall(r"^\s*DLL Name:\s*(\S+)", res.stdout, re.M)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    ap.add_argument("exe", nargs="+")
    args = ap.parse_args()
    failed = False
    for exe in args.exe:
        dlls = imports(args.objdump, exe)
        # Every Windows program imports KERNEL32; none found means the table was not read.
        if not any(d.lower() == "kernel32.dll" for d in dlls):
            print(f"{exe}: no import of KERNEL32.dll found in: {dlls}")
            failed = True
            continue
        others = [d for d in dlls if not is_system(d)]
        if others:
            print(f"{exe}: imports DLLs that are not Windows' own: {', '.join(others)}")
            failed = True
        else:
            print(f"{exe}: imports system DLLs only: {', '.join(dlls)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
