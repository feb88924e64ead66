"""Makes and checks zip archives for the zip tests with Python's zipfile.

make-hostile <archive> <kind>   kind: absolute, dotdot, backslash, link-out, link-abs, link-in,
                                link-chain, huge, overflow, grow, late-failure
check <archive> <folder>        tests the archive and compares every file with the folder; prints OK
make <archive> <folder>         zips the folder's files, relative names
"""
import os
import stat
import sys
import zipfile


def link_info(name):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = (stat.S_IFLNK | 0o777) << 16
    return info


def make_hostile(archive, kind):
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("good.txt", "good")
        if kind == "absolute":
            z.writestr("/tmp/pv-evil-absolute.txt", "evil")
        elif kind == "dotdot":
            z.writestr("sub/../../evil.txt", "evil")
        elif kind == "backslash":
            z.writestr("sub\\..\\..\\evil.txt", "evil")
        elif kind == "link-out":
            z.writestr(link_info("escape"), "../outside")
            z.writestr("escape/evil.txt", "evil")
        elif kind == "link-abs":
            z.writestr(link_info("abs"), "/etc")
        elif kind == "link-in":
            z.writestr("dir/target.txt", "target")
            z.writestr(link_info("dir/link"), "target.txt")
        elif kind == "link-chain":
            # Each link alone stays inside; "l2" turns "l1" into the target's parent.
            z.writestr(link_info("l1"), "l2/..")
            z.writestr(link_info("l2"), ".")
            z.writestr("l1/evil.txt", "evil")
        elif kind in ("huge", "overflow", "grow"):
            # Sizes the directory declares, written as given (zip64 fields above 4 GiB).
            z.writestr("big.bin", "x" * 100000, compress_type=zipfile.ZIP_DEFLATED)
            if kind == "overflow":
                z.writestr("second.bin", "y")
            declared = {"huge": [2**62], "overflow": [2**64 - 2, 2**63], "grow": [10]}[kind]
            for info, size in zip(z.filelist[1:], declared):
                info.file_size = size
        elif kind == "late-failure":
            z.writestr("new/dir/file.txt", "new")
            z.writestr("late.bin", "x" * 100000, compress_type=zipfile.ZIP_DEFLATED)
            z.filelist[-1].file_size = 10
        else:
            raise SystemExit("unknown kind " + kind)


def check(archive, folder):
    with zipfile.ZipFile(archive) as z:
        bad = z.testzip()
        if bad:
            raise SystemExit("bad entry " + bad)
        names = [n for n in z.namelist() if not n.endswith("/")]
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                if f.read() != z.read(name):
                    raise SystemExit("differs: " + name)
    print("OK", len(names))


def make(archive, folder):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for root, _, files in os.walk(folder):
            for f in sorted(files):
                full = os.path.join(root, f)
                z.write(full, os.path.relpath(full, folder))


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "make-hostile":
        make_hostile(sys.argv[2], sys.argv[3])
    elif cmd == "check":
        check(sys.argv[2], sys.argv[3])
    elif cmd == "make":
        make(sys.argv[2], sys.argv[3])
