#!/usr/bin/env python3
"""The completions as each shell runs them, installed where `cmake --install` puts them and
found there by the shell's own search: bash with bash-completion (its loader, then the function
called with COMP_WORDS and COMP_CWORD as readline sets them), zsh (an interactive zsh in a pty
with compinit, a Tab typed, and every candidate its completion functions add written down), fish
(`complete -C`).

    completion_test.py BUILD_DIR WORK_DIR
"""
import os
import shutil
import subprocess
import sys

BUILD, WORK = sys.argv[1:3]
STAGE = os.path.join(WORK, "stage")
HERE = os.path.join(WORK, "here")  # the folder the user completes in
SHARE = os.path.join(STAGE, "share")

LONG = ["--help", "--version", "--week", "--status", "--resume", "--check", "--list",
        "--verbose", "--append", "--days", "--from", "--to", "--format"]
SHORT = ["-c", "-v", "-a", "-?", "-h"]
SLASH = ["/c", "/v", "/a", "/?"]

failures = []


def check(got, wanted, what, ordered=False):
    """`wanted` all among `got` (first offered in that order when `ordered`)."""
    missing = [w for w in wanted if w not in got]
    firsts = [got.index(w) for w in wanted if w in got]
    order_ok = not ordered or firsts == sorted(firsts)
    if missing or not order_ok:
        failures.append(what)
        print(f"FAILED: {what}: wanted {wanted}, got {got}")


def refuse(got, unwanted, what):
    present = [u for u in unwanted if u in got]
    if present:
        failures.append(what)
        print(f"FAILED: {what}: {present} offered in {got}")


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(os.path.join(HERE, "sub"))
for name in ["work.ini", "home.ini", "notes.txt"]:
    open(os.path.join(HERE, name), "w").close()
installed = subprocess.run(["cmake", "--install", BUILD, "--prefix", STAGE], capture_output=True,
                           text=True)
if installed.returncode != 0:
    sys.exit(installed.stdout + installed.stderr)
# fish completes only a command that it finds: the installed one.
env = dict(os.environ, HOME=WORK, XDG_DATA_DIRS=f"{SHARE}:/usr/share", TERM="dumb",
           PATH=os.path.join(STAGE, "bin") + os.pathsep + os.environ["PATH"])


# bash: bash-completion finds completions/dutybell in XDG_DATA_DIRS when the command is first
# completed; the words are split as readline splits them (COMP_WORDBREAKS holds "=").
BASH = r"""
source /usr/share/bash-completion/bash_completion
__load_completion dutybell || { echo "not found"; exit 1; }
complete -p dutybell
try() {
  COMP_LINE=$1; COMP_POINT=${#COMP_LINE}
  COMP_WORDS=(); read -ra COMP_WORDS <<<"$2"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
  _dutybell dutybell "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "@@ $1" "${COMPREPLY[@]}"
}
try 'dutybell --' 'dutybell --'
try 'dutybell -' 'dutybell -'
try 'dutybell /' 'dutybell /'
try 'dutybell ' 'dutybell'
try 'dutybell n' 'dutybell n'
try 'dutybell --format=' 'dutybell --format ='
try 'dutybell --days ' 'dutybell --days'
"""


def sections(text):
    found, current = {}, None
    for line in text.splitlines():
        if line.startswith("@@ "):
            current = found.setdefault(line[3:], [])
        elif current is not None and line:
            current.append(line)
    return found


bash = subprocess.run(["bash", "--norc", "--noprofile", "-c", BASH], cwd=HERE, env=env,
                      capture_output=True, text=True)
print(bash.stderr, end="")
check(bash.stdout.splitlines()[:1], ["complete -F _dutybell dutybell"], "bash: loaded from the stage")
got = sections(bash.stdout)
check(got.get("dutybell --", []), LONG, "bash: --")
check(got.get("dutybell -", []), SHORT + LONG, "bash: -")
check(got.get("dutybell /", []), SLASH, "bash: /")
check(got.get("dutybell ", []), ["home.ini", "sub", "work.ini"], "bash: the task file")
refuse(got.get("dutybell ", []), ["notes.txt"], "bash: *.ini first")
check(got.get("dutybell n", []), ["notes.txt"], "bash: any file when no .ini matches")
check(got.get("dutybell --format=", []), ["table", "csv", "json"], "bash: --format=")
check(got.get("dutybell --days ", []), ["7", "30", "366"], "bash: --days")


# zsh: compinit finds _dutybell in the fpath; compadd is wrapped so that every candidate any
# completion function adds is written to a file. Typing goes on after the Tab only once the
# completion has returned, so the line after it marks the end.
ZSH = r"""
zmodload zsh/zpty
out=$1/zsh-hits
rm -f $out
# Waits until the file holds the line: what the shell was given before it has been done.
await() {
  for i in {1..100}; do
    [[ -f $out ]] && grep -qxF -- $1 $out && return
    sleep 0.1
  done
  print "zsh did not answer"; exit 1
}
zpty z zsh -f -i
zpty -w z "fpath=($2 \$fpath); autoload -U compinit; compinit -u -D; PS1=''"
zpty -w z "compadd () { local -a hits; builtin compadd -O hits \"\$@\"; print -rl -- \$hits >>$out; builtin compadd \"\$@\" }"
zpty -w z "print -r -- @@ready >>$out"
await @@ready
for line in "${@:3}"; do
  zpty -w z "print -r -- '@@ $line' >>$out"
  await "@@ $line"
  zpty -w -n z "$line"$'\t'
  sleep 0.2
  zpty -w z $'\C-u'"print -r -- '@@end $line' >>$out"
  await "@@end $line"
done
zpty -d z
grep -v '^@@end ' $out
"""
lines = ["dutybell --", "dutybell /", "dutybell ", "dutybell --format=", "DUTYBELL_SOUND=",
         "DUTYBELL_NOTIFY=", "DUTYBELL_PROGRESS=", "DUTYBELL_JOURNAL="]
zsh = subprocess.run(["zsh", "-fc", ZSH, "zsh", WORK, os.path.join(SHARE, "zsh/site-functions"),
                      *lines], cwd=HERE, env=env, capture_output=True, text=True, timeout=60)
print(zsh.stderr, end="")
got = sections(zsh.stdout)
check(got.get("dutybell --", []), LONG, "zsh: --")
check(got.get("dutybell /", []), SLASH, "zsh: /")
check(got.get("dutybell ", []), ["home.ini", "work.ini", "notes.txt"], "zsh: *.ini first",
      ordered=True)
check(got.get("dutybell --format=", []), ["table", "csv", "json"], "zsh: --format=")
check(got.get("DUTYBELL_SOUND=", []), ["auto", "bell", "off"], "zsh: DUTYBELL_SOUND=")
check(got.get("DUTYBELL_NOTIFY=", []), ["auto", "osc777", "osc9", "osc99", "dbus", "off"],
      "zsh: DUTYBELL_NOTIFY=")
check(got.get("DUTYBELL_PROGRESS=", []), ["auto", "on", "off"], "zsh: DUTYBELL_PROGRESS=")
check(got.get("DUTYBELL_JOURNAL=", []), ["off", "work.ini", "notes.txt"],
      "zsh: DUTYBELL_JOURNAL= off or a file")


# fish: vendor_completions.d in XDG_DATA_DIRS, as the package's.
def fish(line):
    done = subprocess.run(["fish", "-c", f'complete -C "{line}"'], cwd=HERE, env=env,
                          capture_output=True, text=True, timeout=30)
    print(done.stderr, end="")
    return [entry.split("\t")[0] for entry in done.stdout.splitlines()]


check(fish("dutybell --"), LONG, "fish: --")
check(fish("dutybell /"), SLASH, "fish: /")
check(fish("dutybell "), ["home.ini", "work.ini", "notes.txt"], "fish: *.ini first", ordered=True)
check(fish("dutybell --format="), ["--format=table", "--format=csv", "--format=json"],
      "fish: --format=")
check(fish("dutybell --days "), ["7", "30", "366"], "fish: --days")

print(f"{len(failures)} failed" if failures else "every shell completes every switch")
sys.exit(1 if failures else 0)
