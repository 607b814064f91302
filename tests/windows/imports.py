#!/usr/bin/env python3
"""Checks what Windows programs import, so a player needs nothing but the .exe and no DLL
planted beside it can run in the game:

- no DLL but Windows' own: no MinGW runtime (libstdc++-6, libgcc_s_seh-1, libwinpthread-1),
  no Allegro or FreeType DLL;
- the ordinary imports, which the loader resolves before the program runs and searches for in
  the program's folder first, are KnownDLLs only (always the system folder's copy);
- the other system DLLs are delay-loaded: loaded at their first call, by name, after the
  program has limited the search to the system folder (tolvar::loadSystemDllsOnly).

    tests/windows/imports.py [--objdump x86_64-w64-mingw32-objdump] PROGRAM.exe...
"""

import argparse
import re
import struct
import subprocess
import sys

# Windows 10's KnownDLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs),
# of those a program may import, in lower case. Not opengl32, winmm, gdiplus, dsound, d3d9 or
# dinput8.
KNOWN_DLLS = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "psapi.dll", "setupapi.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "ws2_32.dll",
}
# DLLs every 64-bit Windows has in its system folder, in lower case.
SYSTEM_DLLS = KNOWN_DLLS | {
    "comctl32.dll", "d3d9.dll", "dinput8.dll", "dsound.dll", "dwmapi.dll", "dxgi.dll",
    "gdiplus.dll", "glu32.dll", "hid.dll", "opengl32.dll", "ucrtbase.dll", "uxtheme.dll",
    "version.dll", "winmm.dll", "xinput1_3.dll", "xinput1_4.dll",
}


def is_api_set(name):
    # The universal C runtime's API sets (Windows 10 and later, or its update on older ones),
    # which the loader maps to system DLLs without a search.
    return name.lower().startswith("api-ms-win-")


def imports(objdump, exe):
    res = subprocess.run([objdump, "-p", exe], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True)
    if res.returncode != 0:
        raise SystemExit(f"{objdump} -p {exe} failed: {res.stderr.strip()}")
    if not re.search(r"^\s*Magic\s+020b\b", res.stdout, re.M):
        raise SystemExit(f"{exe} is not a 64-bit Windows program (no PE32+ header)")
    return re.findall(r"^\s*DLL Name:\s*(\S+)", res.stdout, re.M)


def sections(data):
    """The PE32+ image's sections as (virtual address, virtual size, file offset, file size)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    found = []
    for i in range(count):
        vsize, vaddr, fsize, foffset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        found.append((vaddr, max(vsize, fsize), foffset, fsize))
    return found


def delay_imports(data):
    """The DLL names of the image's delay-import descriptors (grAttrs 1, then the RVAs of the
    name, module handle, address table and name table, each inside a section). GNU ld leaves
    the data directory's delay-import entry empty, so the descriptors are looked for in the
    sections; the name must be an ASCII DLL name."""
    secs = sections(data)

    def offset(rva):
        for vaddr, vsize, foffset, fsize in secs:
            if vaddr <= rva < vaddr + min(vsize, fsize):
                return foffset + rva - vaddr
        return None

    names = []
    for vaddr, vsize, foffset, fsize in secs:
        for at in range(foffset, foffset + fsize - 32 + 1, 4):
            attrs, name, hmod, iat, int_ = struct.unpack_from("<IIIII", data, at)
            if attrs != 1 or not all(offset(r) is not None for r in (name, hmod, iat, int_)):
                continue
            start = offset(name)
            end = data.find(b"\0", start, start + 64)
            text = data[start:end] if end > start else b""
            if re.fullmatch(rb"[A-Za-z0-9_.-]+\.dll", text, re.I):
                names.append(text.decode())
    return sorted(set(names), key=str.lower)


def problems(dlls, delayed):
    """What is wrong with a program's ordinary imports `dlls` and delay-loaded `delayed`."""
    found = []
    if not any(d.lower() == "kernel32.dll" for d in dlls):
        # Every Windows program imports KERNEL32; none found means the table was not read.
        found.append(f"no import of KERNEL32.dll found in: {dlls}")
    foreign = [d for d in dlls + delayed if d.lower() not in SYSTEM_DLLS and not is_api_set(d)]
    if foreign:
        found.append(f"imports DLLs that are not Windows' own: {', '.join(foreign)}")
    searched = [d for d in dlls if d.lower() in SYSTEM_DLLS - KNOWN_DLLS]
    if searched:
        found.append(f"imports system DLLs that are not KnownDLLs, found in the program's "
                     f"folder first, without delay-loading them: {', '.join(searched)}")
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    ap.add_argument("exe", nargs="+")
    args = ap.parse_args()
    failed = False
    for exe in args.exe:
        dlls = imports(args.objdump, exe)
        with open(exe, "rb") as f:
            delayed = delay_imports(f.read())
        found = problems(dlls, delayed)
        for p in found:
            print(f"{exe}: {p}")
        failed = failed or bool(found)
        if not found:
            print(f"{exe}: imports KnownDLLs {', '.join(dlls)}; delay-loads "
                  f"{', '.join(delayed) or 'nothing'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
