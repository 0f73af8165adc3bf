#!/usr/bin/env python3
"""`make package` in a build folder of its own, then the packages as their users meet them: the
Debian package as lintian, dpkg-deb and an installed program see it, the .tar.gz with the same
tree, the Windows .zip with the program, the README and the example.

    package_test.py SOURCE_DIR BUILD_DIR VERSION
"""
import os
import shutil
import subprocess
import sys
import tarfile
import zipfile

SOURCE, BUILD, VERSION = sys.argv[1:4]

# Each file of the package where it goes; the folders are only those that hold them.
FILES = sorted([
    "usr/bin/dutybell",
    "usr/share/man/man1/dutybell.1.gz",
    "usr/share/doc/dutybell/README.md",
    "usr/share/doc/dutybell/copyright",
    "usr/share/doc/dutybell/changelog.Debian.gz",
    "usr/share/doc/dutybell/examples/tasks.ini",
    "usr/share/bash-completion/completions/dutybell",
    "usr/share/zsh/vendor-completions/_dutybell",
    "usr/share/fish/vendor_completions.d/dutybell.fish",
    "usr/share/lintian/overrides/dutybell",
])
# lintian's own word when it runs as root, as CI does: nothing about the package.
AS_ROOT = "running with root privileges is not recommended!"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


made = run(["make", "-C", SOURCE, "package", f"BUILD={BUILD}"])
if made.returncode != 0:
    print(made.stdout, made.stderr)
    sys.exit("make package failed")

arch = run(["dpkg", "--print-architecture"]).stdout.strip()
deb = os.path.join(BUILD, f"dutybell_{VERSION}-1_{arch}.deb")
check(os.path.isfile(deb), f"{deb} was made")

lintian = run(["lintian", deb])
said = [line for line in (lintian.stdout + lintian.stderr).splitlines() if line != AS_ROOT]
print("lintian:", said or "nothing")
check(lintian.returncode == 0 and said == [], "lintian says nothing")

listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
entries = [line.split()[-1].removeprefix("./") for line in listing]
files = sorted(e for e, line in zip(entries, listing) if not line.startswith("d"))
check(files == FILES, f"the package's files: {files}")
for line in listing:
    mode, owner, path = line.split()[0], line.split()[1], line.split()[-1]
    wanted = "drwxr-xr-x" if mode[0] == "d" else "-rwxr-xr-x" if path.endswith("bin/dutybell") \
        else "-rw-r--r--"
    check(mode == wanted and owner == "root/root", f"{path}: {mode} {owner}")

fields = run(["dpkg-deb", "-f", deb, "Depends", "Recommends"]).stdout
check("libc6" in fields and "libsdl2" not in fields.split("Recommends")[0],
      f"libc6 a dependency and SDL2 none: {fields}")
check("Recommends: libsdl2-2.0-0, libdbus-1-3" in fields, f"SDL2 and D-Bus recommended: {fields}")

# The program as the package puts it: it runs, and checks the example the package carries.
root = os.path.join(BUILD, "package-root")
shutil.rmtree(root, ignore_errors=True)
check(run(["dpkg-deb", "-x", deb, root]).returncode == 0, "dpkg-deb -x")
program = os.path.join(root, "usr/bin/dutybell")
version = run([program, "--version"], stdin=subprocess.DEVNULL)
check(version.returncode == 0 and version.stdout == f"dutybell {VERSION}\n",
      f"--version: {version.stdout!r} {version.returncode}")
example = os.path.join(root, "usr/share/doc/dutybell/examples/tasks.ini")
checked = run([program, "/c", example], stdin=subprocess.DEVNULL)
check(checked.returncode == 0 and checked.stderr == "" and "Plan the day" in checked.stdout,
      f"/c on the example: {checked.returncode} {checked.stdout!r} {checked.stderr!r}")
page = run(["sh", "-c", f"gzip -dc {root}/usr/share/man/man1/dutybell.1.gz"]).stdout
check("/usr/share/doc/dutybell/examples/tasks.ini" in page, "the page names the example's place")

with tarfile.open(os.path.join(BUILD, f"dutybell-{VERSION}-linux-{os.uname().machine}.tar.gz")) as t:
    tree = sorted(m.name.split("/", 1)[1] for m in t.getmembers() if m.isfile())
check(tree == FILES, f"the .tar.gz's files: {tree}")

with zipfile.ZipFile(os.path.join(BUILD, f"dutybell-{VERSION}-windows-x86_64.zip")) as z:
    names = sorted(n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/"))
    check(names == ["README.txt", "dutybell.exe", "examples/tasks.ini"], f"the .zip: {names}")
    readme = z.read(f"dutybell-{VERSION}-windows-x86_64/README.txt")
    check(readme.startswith(b"# Dutybell\r\n") and b"\n" not in readme.replace(b"\r\n", b""),
          "the README in CR LF lines")
    check(z.read(f"dutybell-{VERSION}-windows-x86_64/dutybell.exe")[:2] == b"MZ", "a Windows program")

print(f"{len(failures)} failed" if failures else "the packages are whole")
sys.exit(1 if failures else 0)
