#!/usr/bin/env bash
# The long run of every property test: each at its long-run size, at seeds
# drawn here (ten, from /dev/urandom) or given with -s. Prints the seeds, a
# line for each run, and for a failing one the case it was shrunk to and the
# command that replays it; the full output of each run is kept in
# build/long-runs/NAME-SEED.log. Exits 1 when a run failed.
#
# The properties are the build's own list, build/long-runs.tsv, written by the
# configure step: every test executable registered with
# fx_add_test(... PROPERTY_CASES n [LONG_RUN_CASES m]) (RapidCheck, RC_PARAMS)
# and every test registered with fx_add_long_run (a seed and a number of cases
# given in variables of its own), so a property added there is run here too.
#
#   scripts/long-runs.sh                 ten seeds drawn, every property
#   scripts/long-runs.sh -s 7 -s 11      the seeds 7 and 11
#   scripts/long-runs.sh -c 50 stockvault   50 cases a run, only names holding "stockvault"
#   scripts/long-runs.sh -l              the properties and their long-run sizes
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
build=${FX_BUILD_DIR:-build}

usage() {
  echo "usage: scripts/long-runs.sh [-s SEED]... [-n SEEDS] [-c CASES] [-j RUNS] [-l] [NAME]..." >&2
  echo "  -s SEED   run at this seed (again for more seeds); without -s, seeds are drawn" >&2
  echo "  -n SEEDS  how many seeds to draw (10)" >&2
  echo "  -c CASES  cases of each run instead of each property's long-run size" >&2
  echo "  -j RUNS   runs side by side (1)" >&2
  echo "  -l        list the properties and their long-run sizes" >&2
  echo "  NAME      only the properties whose name holds NAME" >&2
  exit 2
}

seeds=()
draw=10
cases=""
parallel=1
list=0
while getopts "s:n:c:j:lh" opt; do
  case $opt in
    s) seeds+=("$OPTARG") ;;
    n) draw=$OPTARG ;;
    c) cases=$OPTARG ;;
    j) parallel=$OPTARG ;;
    l) list=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
for n in "${seeds[@]}" "$draw" "$parallel" $cases; do
  case $n in ''|*[!0-9]*) echo "not a whole number: $n" >&2; usage ;; esac
done

table="$build/long-runs.tsv"
if [ ! -f "$table" ]; then
  scripts/build.sh || exit 1
fi

# The properties: name, kind, executable, test filter, long-run cases, and for
# the kind "environment" the variables of the seed and of the number of cases.
names=() kinds=() programs=() filters=() sizes=() seedvars=() casevars=()
while IFS=$'\t' read -r name kind program filter size seedvar casevar; do
  [ -z "$name" ] && continue
  if [ $# -gt 0 ]; then
    wanted=0
    for w in "$@"; do case $name in *"$w"*) wanted=1 ;; esac; done
    [ $wanted = 1 ] || continue
  fi
  names+=("$name") kinds+=("$kind") programs+=("$program") filters+=("$filter")
  sizes+=("$size") seedvars+=("$seedvar") casevars+=("$casevar")
done < "$table"
if [ ${#names[@]} = 0 ]; then
  echo "no property test matches: $*" >&2
  exit 2
fi

if [ $list = 1 ]; then
  for i in "${!names[@]}"; do
    printf '%-32s %6s cases  %s --gtest_filter=%s\n' "${names[$i]}" "${sizes[$i]}" "${programs[$i]#$root/}" "${filters[$i]}"
  done
  exit 0
fi

# The executables as the sources are now (nothing to do when they are built).
targets=()
for p in "${programs[@]}"; do
  t=$(basename "$p")
  case " ${targets[*]} " in *" $t "*) ;; *) targets+=("$t") ;; esac
done
cmake --build "$build" --target "${targets[@]}" >/dev/null || {
  echo "the property tests did not build: cmake --build $build --target ${targets[*]}" >&2
  exit 1
}

if [ ${#seeds[@]} = 0 ]; then
  for _ in $(seq "$draw"); do
    # Below 2^31: every property takes it (some read their seed as an int).
    seeds+=($(( $(od -An -N4 -tu4 /dev/urandom) % 2147483648 )))
  done
fi
logs="$build/long-runs"
mkdir -p "$logs"
echo "seeds: ${seeds[*]}"

# One run: its line, and for a failure the shrunk case and the replay command.
run_one() {
  local i=$1 seed=$2
  local name=${names[$i]} program=${programs[$i]} filter=${filters[$i]}
  local n=${cases:-${sizes[$i]}}
  local log="$logs/$name-$seed.log"
  local replay status start=$SECONDS
  if [ "${kinds[$i]}" = rapidcheck ]; then
    replay="RC_PARAMS=\"seed=$seed max_success=$n\" QT_QPA_PLATFORM=offscreen ${program#$root/} --gtest_filter='$filter'"
    RC_PARAMS="seed=$seed max_success=$n verbose_progress=0" QT_QPA_PLATFORM=offscreen \
      "$program" --gtest_filter="$filter" >"$log" 2>&1
    status=$?
  else
    replay="${seedvars[$i]}=$seed ${casevars[$i]}=$n QT_QPA_PLATFORM=offscreen ${program#$root/} --gtest_filter='$filter'"
    env "${seedvars[$i]}=$seed" "${casevars[$i]}=$n" QT_QPA_PLATFORM=offscreen \
      "$program" --gtest_filter="$filter" >"$log" 2>&1
    status=$?
  fi
  local took=$((SECONDS - start))
  if [ $status = 0 ]; then
    printf 'pass  %-32s seed %-10s %6s cases  %4d s\n' "$name" "$seed" "$n" "$took"
    return 0
  fi
  local out
  out=$(
    printf 'FAIL  %-32s seed %-10s %6s cases  %4d s  (exit status %d)\n' "$name" "$seed" "$n" "$took" "$status"
    # The failing tests and what each reported (RapidCheck's shrunk case).
    local failed
    failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u | paste -sd: -)
    if [ -n "$failed" ]; then
      echo "  failed: $failed"
      awk '/: Failure$/ { on = 1 } on && /^\[  FAILED  \]/ { on = 0; print ""; next } on { print "  | " $0 }' "$log" | head -n 200
    else
      echo "  no test reported a failure; the end of its output:"
      tail -n 20 "$log" | sed 's/^/  | /'
    fi
    local reproduce
    reproduce=$(grep -o 'RC_PARAMS="reproduce=[^"]*"' "$log" | tail -n 1)
    if [ -n "$reproduce" ]; then
      echo "  replay the shrunk case: $reproduce QT_QPA_PLATFORM=offscreen ${program#$root/} --gtest_filter='${failed:-$filter}'"
    fi
    echo "  replay the run: $replay"
    echo "  output: ${log#$root/}"
  )
  echo "$out"
  return 1
}

failures=0
runs=0
running=0
for seed in "${seeds[@]}"; do
  for i in "${!names[@]}"; do
    run_one "$i" "$seed" &
    running=$((running + 1))
    runs=$((runs + 1))
    if [ $running -ge "$parallel" ]; then
      wait -n || failures=$((failures + 1))
      running=$((running - 1))
    fi
  done
done
while [ $running -gt 0 ]; do
  wait -n || failures=$((failures + 1))
  running=$((running - 1))
done
echo "seeds: ${seeds[*]}"
echo "$((runs - failures)) of $runs runs passed"
[ $failures = 0 ]
