#!/usr/bin/env python3
"""A release archive with the same bytes from the same files, whoever builds it and wherever:
entries sorted, folders listed, modes 0755 (folders and programs) or 0644 (the rest) whatever
the builder's umask, owner 0 with no user or group name, every time stamp the given one
(SOURCE_DATE_EPOCH), gzip without its own name or time.

    archive.py tar.gz|zip ARCHIVE FOLDER EPOCH [PREFIX]

FOLDER's contents go in under PREFIX/ (none: at the archive's root).
"""

import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile

# The earliest time a zip entry can carry (MS-DOS dates begin in 1980).
ZIP_EPOCH = 315532800


def entries(folder):
    """(path relative to folder with / separators, is a folder, mode) for every entry, sorted."""
    found = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            full = os.path.join(root, name)
            rel = os.path.relpath(full, folder).replace(os.sep, "/")
            if os.path.islink(full):
                raise SystemExit(f"archive.py: {full} is a symbolic link")
            found.append((rel, os.path.isdir(full), normal_mode(full)))
    return sorted(found)


def normal_mode(path):
    """0755 for a folder or a file its owner may run, 0644 for any other file."""
    mode = os.stat(path).st_mode
    return 0o755 if stat.S_ISDIR(mode) or mode & stat.S_IXUSR else 0o644


def write_tar(archive, folder, epoch, prefix):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as tar:
        items = entries(folder)
        if prefix:
            items = [("", True, 0o755)] + items
        for rel, is_dir, mode in items:
            name = "/".join(p for p in (prefix, rel) if p)
            info = tarfile.TarInfo(name)
            info.mode, info.mtime = mode, epoch
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if is_dir:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                with open(os.path.join(folder, rel), "rb") as f:
                    body = f.read()
                info.size = len(body)
                tar.addfile(info, io.BytesIO(body))
    with open(archive, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0, compresslevel=9) as gz:
            gz.write(data.getvalue())


def write_zip(archive, folder, epoch, prefix):
    stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    with zipfile.ZipFile(archive, "w") as z:
        items = entries(folder)
        if prefix:
            items = [("", True, 0o755)] + items
        for rel, is_dir, mode in items:
            name = "/".join(p for p in (prefix, rel) if p)
            info = zipfile.ZipInfo(name + ("/" if is_dir else ""), date_time=stamp)
            info.create_system = 3  # Unix, so the mode below is read
            info.external_attr = ((stat.S_IFDIR if is_dir else stat.S_IFREG) | mode) << 16
            if is_dir:
                info.external_attr |= 0x10  # MS-DOS folder flag
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(os.path.join(folder, rel), "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)


def main():
    if len(sys.argv) not in (5, 6):
        raise SystemExit(__doc__)
    kind, archive, folder, epoch = sys.argv[1:5]
    prefix = sys.argv[5] if len(sys.argv) == 6 else ""
    if not epoch.isdigit():
        raise SystemExit(f"archive.py: SOURCE_DATE_EPOCH {epoch!r} is not a number of seconds")
    writer = {"tar.gz": write_tar, "zip": write_zip}.get(kind)
    if writer is None:
        raise SystemExit(f"archive.py: unknown kind {kind!r} (tar.gz or zip)")
    tmp = archive + ".part"
    writer(tmp, folder, int(epoch), prefix)
    os.replace(tmp, archive)


if __name__ == "__main__":
    main()
