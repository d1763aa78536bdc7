#!/bin/bash
# CPU time and peak memory of the bar dialog in the workbook shell, beside
# the shell that only opened and selected the same list (the "idle shell").
#
#   kerfwise/bench/measure_bar_dialog.sh KERF SLIDER [LIST] [RUNS]
#
# LIST: 30-228 (default; 199 lengths 30, 31 ... 228 mm), 30-129 (100 lengths
# 30 ... 129 mm) or near-equal (199 lengths 1500.0, 1500.1 ... 1519.8 mm);
# quantities 1 + i mod 4, stock 6000. Each run prints the CPU (user + system)
# and peak resident memory the dialog run took beyond the idle shell. Needs
# a build (build/install) and openpyxl (/usr/bin/python3).
set -e
KERF=$1; SLIDER=$2; LIST=${3:-30-228}; RUNS=${4:-3}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SHELL_BIN=$ROOT/build/install/fenestrix-shell
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
# A scratch install folder: the shipped settings with no program started
# after the run, the databases, an empty scratch folder.
cp "$ROOT/build/install/sysInfo.ini" "$D/"
cp -r "$ROOT/build/install/mdb" "$D/"
mkdir -p "$D/temp"
sed -i 's/^lcYh3=.*/lcYh3=0/; s/^lcYh4=.*/lcYh4=0/' "$D/sysInfo.ini"
/usr/bin/python3 - "$LIST" "$D/list.xlsx" <<'PY'
import openpyxl, sys
kind, path = sys.argv[1], sys.argv[2]
rows = 100 if kind == '30-129' else 199
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "料单"
for i in range(rows):
    ws.cell(row=i + 1, column=1, value=1500 + i / 10 if kind == 'near-equal' else 30 + i)
    ws.cell(row=i + 1, column=2, value=1 + i % 4)
wb.save(path)
PY
LAST=199; [ "$LIST" = 30-129 ] && LAST=100
printf 'open "%s/list.xlsx"\nsheet 料单\nselect A1:B%s\n' "$D" $LAST > "$D/idle.txt"
cp "$D/idle.txt" "$D/run.txt"
printf 'form xcForm Check1 0\nform xcForm Text1 6000\nform xcForm Text2 %s\nform xcForm Bar1 %s\nform xcForm click Command1\nmacro xcyh\n' \
    "$KERF" "$SLIDER" >> "$D/run.txt"
export XDG_CONFIG_HOME=$D/cfg XDG_DATA_HOME=$D/data QT_QPA_PLATFORM=offscreen
for r in $(seq "$RUNS"); do
  for s in idle run; do
    /usr/bin/time -f "%U %S %M" -o "$D/$s.time" "$SHELL_BIN" --install "$D" --script "$D/$s.txt" > "$D/$s.out" 2>&1
  done
  grep -q "dialog xcForm closed" "$D/run.out" || { echo "the dialog did not run:"; cat "$D/run.out"; exit 1; }
  read iu is im < "$D/idle.time"; read ru rs rm < "$D/run.time"
  awk -v iu=$iu -v is=$is -v im=$im -v ru=$ru -v rs=$rs -v rm=$rm -v k="$KERF" -v sl="$SLIDER" -v l="$LIST" \
    'BEGIN { printf "%s kerf %s slider %s: CPU %.2f s, peak memory %.1f MiB beyond the idle shell (idle: %.2f s, %.1f MiB)\n", l, k, sl, (ru+rs)-(iu+is), (rm-im)/1024, iu+is, im/1024 }'
done
