#!/usr/bin/env bash
# Starts the whole editor on a fresh sample data root and lets it close itself after its first frame.
# Usage: EditorEndToEnd.sh <korvath2-editor> <kv2-sample-data>. Needs an X display (xvfb-run -a).
set -euo pipefail
editor="$1"
generator="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
"$generator" "$work/root" >/dev/null

# A desktop with a decimal comma, where the machine has one: the engine's files still get decimal points.
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then export LC_ALL=de_DE.UTF-8; fi

cd "$work/root"
status=0
KV2_EDITOR_CLOSE_AFTER_FIRST_FRAME=1 timeout 120 "$editor" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the editor ended with $status" >&2
  exit 1
fi
settings="$HOME/.config/Korvath/KorvathII-Editor.conf"
grep -q '^applicationSettings\\width=' "$settings" || { echo "no window size in $settings" >&2; exit 1; }
grep -q '^viewSettings\\WaterQuality=1$' "$settings" || { echo "no water quality in $settings" >&2; exit 1; }
config="$HOME/Documents/Korvath2/config.xml"
grep -q 'filtermaxdistance="100.000000000"' "$config" || { echo "config.xml lacks decimal points" >&2; exit 1; }
echo "editor started, drew, closed and wrote its settings"
