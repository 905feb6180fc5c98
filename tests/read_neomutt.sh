#!/usr/bin/env bash
# One of the mail readers of tst_message_round_trip: neomutt as Debian ships it, with no
# configuration but what makes it run unattended and show text in UTF-8.
#
# Usage: read_neomutt.sh MAILDIR OUT
# Pipes every message of MAILDIR, decoded as neomutt shows it (pipe_decode: the header's
# encoded-words and the body's charset and transfer encoding undone), to OUT, each followed
# by a line "=====END=====". neomutt wants a terminal: script(1) gives it one.
set -euo pipefail
maildir=$1
out=$2
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cat >"$here/rc" <<'RC'
set charset=utf-8
set pipe_decode=yes
set pipe_split=yes
set weed=no
set wait_key=no
set quit=yes
set sort=mailbox-order
RC
# Its folder: without one that exists, neomutt asks whether to make ~/Mail, and waits.
printf 'set folder="%s"\n' "$here" >>"$here/rc"
cat >"$here/append" <<APPEND
#!/bin/sh
cat >>"$out"
printf '\n=====END=====\n' >>"$out"
APPEND
chmod +x "$here/append"
: >"$out"
# Each message in turn, from the first: pipe it, go to the next.
keys="<first-entry>"
for _ in "$maildir"/cur/*; do
  keys+="<pipe-message>$here/append<enter><next-entry>"
done
export TERM=xterm
# Whatever neomutt may keep of a run stays in the temporary directory.
export HOME="$here"
timeout "${NEOMUTT_TIMEOUT:-120}" script -qec "neomutt -n -F '$here/rc' -R -f '$maildir' -e 'push \"$keys<quit>\"'" /dev/null >/dev/null
