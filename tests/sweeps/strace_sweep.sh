#!/bin/bash
# Fails one system call of one run at a time under strace and records what
# the user read and what became of the project, for N = 1, 2, ... through
# every call of that kind the run makes.
#
#   tests/sweeps/strace_sweep.sh TESTS FILTER RUN [OUT]
#
# TESTS is a test program, FILTER the --gtest_filter of its case that acts
# when VYN_SWEEP_RUN is RUN (tests/support/syscallsweep.h). The calls swept:
# fdatasync and fsync failed with EIO, write and pwrite64 with ENOSPC
# (SWEEP_CALLS changes the list, as "fdatasync:EIO fsync:ENOSPC"). Only the
# calls between the case's two marks (the run itself) are failed, counted in
# the thread that makes the marks. Every failed run's tables are checked by
# `vyn-dbf check` (VYN_DBF, else next to TESTS in the build) as another
# process finds them after the project was closed and opened again.
# OUT (default sweep-RUN.tsv) gets one row a try: call, N, the file the
# failure met, the run's answer, "done" said, what the next open found, the
# check, the boxes. A try is a fault when the failure met the run and it
# answered done or said done, or no box named a file.
set -u
tests=$1 filter=$2 run=$3
out=${4:-sweep-$run.tsv}
calls=${SWEEP_CALLS:-fdatasync:EIO fsync:EIO write:ENOSPC pwrite64:ENOSPC}
build=$(cd "$(dirname "$tests")" && while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done; pwd)
dbf=${VYN_DBF:-$(find "$build" -name vyn-dbf -type f -perm -u+x | head -1)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VYN_SWEEP_RUN=$run QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

names=$(for c in $calls; do echo "${c%%:*}"; done | sort -u | paste -sd,)
# The count: one run traced, the calls of the marking thread between the marks.
VYN_SWEEP_KEEP=$work/keep strace -f -qq -o "$work/count" \
    -e trace="$names,access,faccessat,faccessat2" "$tests" --gtest_filter="$filter" \
    >"$work/clean" 2>&1
grep -q '^SWEEP answer done' "$work/clean" || { echo "the run does not end done:"; cat "$work/clean"; exit 2; }
marker=$(grep -m1 'VYN-SWEEP-BEGIN' "$work/count" | awk '{print $1}')
others=$(awk -v m="$marker" -v re="^($(echo "$names" | tr , '|'))\\(" '
    /VYN-SWEEP-BEGIN/ {on = 1} /VYN-SWEEP-END/ {on = 0}
    on && $1 != m && $2 ~ re {n++} END {print n + 0}' "$work/count")
[ "$others" = 0 ] || echo "note: $others calls of other threads inside the run"
printf 'call\tN\tfile\tanswer\tsaid\tfound\tcheck\tboxes\n' >"$out"
total=0 faults=0
for c in $calls; do
    sc=${c%%:*} err=${c##*:}
    read -r first last < <(awk -v m="$marker" -v sc="$sc" '
        $1 != m {next}
        /VYN-SWEEP-BEGIN/ {b = n} /VYN-SWEEP-END/ {e = n}
        index($2, sc "(") == 1 {n++}
        END {print b + 1, e}' "$work/count")
    echo "$sc: calls $first..$last of the run's thread"
    for ((n = first; n <= last; n++)); do
        rm -rf "$work/keep"
        VYN_SWEEP_KEEP=$work/keep strace -f -qq -y -o "$work/trace" -e trace="$sc" \
            -e inject="$sc:error=$err:when=$n" "$tests" --gtest_filter="$filter" \
            >"$work/try" 2>&1
        file=$(grep -m1 'INJECTED' "$work/trace" | sed -n 's/^[0-9]* *[a-z0-9]*([0-9]*<\([^>]*\)>.*/\1/p')
        file=${file##*/}
        answer=$(sed -n 's/^SWEEP answer //p' "$work/try")
        said=$(sed -n 's/^SWEEP said //p' "$work/try")
        found=$(sed -n 's/^SWEEP found //p' "$work/try")
        boxes=$(sed -n 's/^SWEEP \(box\|told\) //p' "$work/try" | paste -sd'#')
        check=ok
        if [ -d "$work/keep" ] && [ -n "$dbf" ]; then
            for t in "$work"/keep/*.[Dd][Bb][Ff]; do
                [ -e "$t" ] || continue
                r=$("$dbf" check "$t" 2>&1) || check="${t##*/}: $(echo "$r" | head -2 | paste -sd' ')"
            done
        fi
        [ -n "$answer" ] || answer="none ($(grep -m1 -E 'ERROR|Sanitizer|Failure' "$work/try"))"
        fault=
        if [ -n "$file" ]; then
            ((total++))
            if [ "$answer" = done ] || [ "$said" = done ] ||
                ! grep -qiE '\.(DBF|CDX|FPT|RJ\$|RB\$|JIB)' <<<"$boxes" ||
                [ "$check" != ok ]; then
                fault=FAULT
                ((faults++))
            fi
        fi
        printf '%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$sc:$err" "$n" "${file:--}" "$answer" \
            "$said" "$found" "$check" "$boxes" "$fault" >>"$out"
    done
done
echo "$run: $total failed calls met the run, $faults faults (rows in $out)"
