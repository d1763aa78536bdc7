#!/bin/sh
# Runs the suite's fuzz targets, each for a given time, on seed corpora made
# from the tests' own files.
#
#   scripts/fuzz.sh [-b BUILD] [-t SECONDS] [-p PARALLEL] [TARGET ...]
#
# BUILD is a fuzz build folder (default build-fuzz), configured with
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFX_FUZZ=ON
# The normal build folder (build) must have run its tests once: their
# scratch files (plan reports) and the install folder's data files are seeds.
# Each target runs for SECONDS (default 600); PARALLEL targets at once
# (default 4). Corpora grow in BUILD/fuzz/corpus/TARGET, findings land in
# BUILD/fuzz/findings/TARGET, the log of a run in BUILD/fuzz/logs/TARGET.log;
# the last lines of every log are printed at the end.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build-fuzz
SECONDS_EACH=600
PARALLEL=4
while getopts b:t:p: opt; do
    case $opt in
    b) BUILD=$(cd "$OPTARG" && pwd) ;;
    t) SECONDS_EACH=$OPTARG ;;
    p) PARALLEL=$OPTARG ;;
    *) sed -n 2,17p "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
TARGETS=${*:-"excel_fuzz_package excel_fuzz_sheet excel_fuzz_formula ini_fuzz xdt_fuzz plans_fuzz alloydex_fuzz_loader alloydex_fuzz_calculator dxf_fuzz_parse"}
NORMAL=$ROOT/build
OUT=$BUILD/fuzz
mkdir -p "$OUT/logs"
# Leaks inside system libraries (scripts/lsan.supp) are not findings.
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

binary() { echo "$OUT/$1"; }

# seed TARGET: fills BUILD/fuzz/seeds/TARGET from the tests' files.
seed() {
    dir=$OUT/seeds/$1
    rm -rf "$dir"
    mkdir -p "$dir"
    case $1 in
    excel_fuzz_package)
        cp "$ROOT"/platform/excel/tests/fixtures/*.xlsx "$ROOT"/samples/*.xlsx "$dir"/
        # A valid workbook whose used range is the whole sheet: too large to
        # read at once, which the engine refuses with a message.
        /usr/bin/python3 - "$dir/whole-sheet.xlsx" <<'PY'
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active["A1"] = 1
wb.active["XFD1048576"] = "=A1*2"
wb.save(sys.argv[1])
PY
        ;;
    excel_fuzz_sheet)
        /usr/bin/python3 - "$dir" "$ROOT"/platform/excel/tests/fixtures/*.xlsx "$ROOT"/samples/*.xlsx <<'PY'
import sys, zipfile, os
out = sys.argv[1]
for n, path in enumerate(sys.argv[2:]):
    z = zipfile.ZipFile(path)
    names = z.namelist()
    strings = z.read('xl/sharedStrings.xml') if 'xl/sharedStrings.xml' in names else None
    for m, part in enumerate(p for p in names if p.startswith('xl/worksheets/') and p.endswith('.xml')):
        data = z.read(part)
        if strings is not None:
            data += b'\n----\n' + strings
        open(os.path.join(out, '%d_%d.xml' % (n, m)), 'wb').write(data[:200000])
PY
        ;;
    excel_fuzz_formula)
        # Every formula the engine's tests write, one a file, and a few cycles.
        grep -oh '"=[^"]*"' "$ROOT"/platform/excel/tests/*.cpp | sed 's/^"//; s/"$//' | sort -u |
            awk -v d="$dir" '{ f = d "/f" NR; print > f; close(f) }'
        printf '=A2+1\n=A3*2\n=A1-C1\n' >"$dir/cycle"
        printf '=IF(C1>2,IF(D1,SUM(C1:C3),0),A2)\n=VLOOKUP(C1,C1:D3,2,FALSE)\n=A1&C2\n' >"$dir/mixed" ;;
    ini_fuzz)
        cp "$ROOT"/install/sysInfo.ini.in "$ROOT"/stockvault/data/cs.ini.in "$ROOT"/sashmill/data/info.ini.in "$dir"/
        find "$NORMAL/test-tmp" -maxdepth 1 -name '*.ini' -exec cp {} "$dir"/ \; ;;
    xdt_fuzz)
        # The records the data-file tests write and read.
        grep -oh '"[1-4]|[^"]*"' "$ROOT"/stockvault/tests/*.cpp | sed 's/^"//; s/"$//; s/$/\r/' >"$dir/records.xdt"
        find "$NORMAL/test-tmp/stockvault" -name '*.xdt' -size -100k 2>/dev/null | head -50 |
            while read -r f; do cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12).xdt"; done ;;
    plans_fuzz)
        # First byte: 0 bar plan, 1 sheet plan report, 2 tagged sheet plan.
        i=0
        for f in $(find "$NORMAL/test-tmp/barprint" "$NORMAL/test-tmp/plateprint" "$NORMAL/test-tmp/printing" -type f -size -100k 2>/dev/null); do
            case $f in
            *barprint*) k='\000' ;;
            *.bxt) k='\002' ;;
            *) k='\001' ;;
            esac
            i=$((i + 1))
            { printf "$k"; cat "$f"; } >"$dir/p$i"
        done ;;
    alloydex_fuzz_loader)
        # First byte: bit 0 system file, bit 1 whole file.
        { printf '\003'; cat "$NORMAL/install/Alloydex.Dat"; } >"$dir/system"
        { printf '\002'; cat "$NORMAL/install/Client.Dat"; } >"$dir/user" ;;
    dxf_fuzz_parse)
        # The section drawings that ship with the suite, the reader's kept
        # findings and the drawings the tests write.
        cp "$ROOT"/sashmill/data/sections/*.dxf "$ROOT"/platform/dxf/tests/data/*.dxf "$dir"/
        find "$NORMAL/test-tmp" -name '*.dxf' -size -100k 2>/dev/null | head -50 |
            while read -r f; do cp "$f" "$dir/$(echo "$f" | md5sum | cut -c1-12).dxf"; done ;;
    alloydex_fuzz_calculator)
        printf '1+2*3' >"$dir/a"
        printf '(B-2*t)*t*2+(H-2*t)*t*2' >"$dir/b"
        printf 'Sqrt(Sqr(3)+Sqr(4))' >"$dir/c" ;;
    esac
}

# run TARGET: seeds and runs it; BUILD/fuzz/logs/TARGET.ran says it ran
# (the fuzzer's exit status), and without it the log says why it did not.
run() {
    t=$1
    bin=$(binary "$t")
    rm -f "$OUT/logs/$t.ran"
    [ -x "$bin" ] || { echo "$bin is not built" >"$OUT/logs/$t.log"; return; }
    # Seeding runs apart, so that a file it lacks (the normal build's tests
    # not run yet) is told, not the end of this target without a word.
    set +e
    (set -e; seed "$t") >"$OUT/logs/$t.log" 2>&1
    seeded=$?
    set -e
    if [ "$seeded" -ne 0 ]; then
        echo "its seeds could not be made (have the tests of $NORMAL run?)" >>"$OUT/logs/$t.log"
        return
    fi
    mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t"
    status=0
    "$bin" -max_total_time="$SECONDS_EACH" -rss_limit_mb=4096 -timeout=25 -max_len=262144 \
        -print_final_stats=1 -artifact_prefix="$OUT/findings/$t/" \
        "$OUT/corpus/$t" "$OUT/seeds/$t" >>"$OUT/logs/$t.log" 2>&1 || status=$?
    # libFuzzer says where it starts; a binary that ended before that did not fuzz.
    if grep -q '^INFO: Seed:' "$OUT/logs/$t.log"; then
        echo "$status" >"$OUT/logs/$t.ran"
    else
        echo "the fuzzer ended with status $status before it started" >>"$OUT/logs/$t.log"
    fi
}

running=0
for t in $TARGETS; do
    run "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$PARALLEL" ]; then
        wait
        running=0
    fi
done
wait
for t in $TARGETS; do
    echo "== $t"
    if [ ! -f "$OUT/logs/$t.ran" ]; then
        echo "did not run: $(tail -1 "$OUT/logs/$t.log" 2>/dev/null || echo "no log")"
        continue
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^#[0-9]+.*DONE|ERROR|SUMMARY' "$OUT/logs/$t.log" | tail -6 || true
    echo "findings: $(ls "$OUT/findings/$t" 2>/dev/null | wc -l)"
done
