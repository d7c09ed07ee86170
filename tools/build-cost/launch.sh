#!/usr/bin/env bash
# Runs one compile or link and appends "<cpu seconds> <output file>" to $KV2_COST_LOG: the user and system
# time of the command and everything it waited for, from the shell's own accounting.
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out="$a"
  prev="$a"
done
"$@"
rc=$?
if [ -n "${KV2_COST_LOG:-}" ]; then
  tmp=$(mktemp)
  times >"$tmp"  # a builtin with a redirection runs in this shell, so it sees this shell's children
  tail -1 "$tmp" | awk -v out="$out" '{
    split($1, u, /[ms]/); split($2, s, /[ms]/);
    printf "%.2f %s\n", u[1] * 60 + u[2] + s[1] * 60 + s[2], out }' >>"$KV2_COST_LOG"
  rm -f "$tmp"
fi
exit $rc
