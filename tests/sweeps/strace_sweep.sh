#!/bin/bash
# Fails one system call of one run at a time under strace and records what
# the user read and what became of the project, for N = 1, 2, ... through
# every call of that kind the run makes.
#
#   tests/sweeps/strace_sweep.sh TESTS FILTER RUN [OUT]
#
# TESTS is a test program, FILTER the --gtest_filter of its case that acts
# when VYN_SWEEP_RUN is RUN (tests/support/syscallsweep.h); name the one case
# exactly, as every case the filter takes lays its fixture in every try. The
# calls swept: fdatasync and fsync failed with EIO, write and pwrite64 with
# ENOSPC (SWEEP_CALLS changes the list, as "fdatasync:EIO fsync:ENOSPC"). A
# call given as CALL:ERROR:STEP is failed only at every STEP-th of the run's
# calls of its kind, the first, the 1+STEP-th, ... and the last, for the
# kinds a run makes hundreds of. Only the calls between the case's two marks
# (the run itself) are failed, counted in the thread that makes the marks.
# Every failed run's tables are checked by `vyn-dbf check` (VYN_DBF, else
# next to TESTS in the build) as another process finds them after the
# project was closed and opened again.
# OUT (default sweep-RUN.tsv) gets one row a try: call, N, the file the
# failure met, the run's answer, "done" said, whether the boxes name that
# file, what the next open found, the check, FAULT, the boxes. SWEEP_JOBS
# tries run at once (3). A try is a fault when the failure met the run and it
# said done, answered done unless the next open found the new state and a
# box says that it stands (a run past the point it cannot take back answers
# done: its boxes say what did not reach the disk and that the change was
# stored, as "변경 내용은 저장되었습니다." does), no box named a file, a box
# named another file than the one that failed, or the check found a fault.
# Exits 0 when no try is a fault, 1 when one is, 2 when the sweep could not
# be made (no strace, tracing refused, as a container may refuse ptrace, or
# the run untraced does not end done).
set -u
tests=$1 filter=$2 run=$3
out=${4:-sweep-$run.tsv}
calls=${SWEEP_CALLS:-fdatasync:EIO fsync:EIO write:ENOSPC pwrite64:ENOSPC}
build=$(cd "$(dirname "$tests")" && while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done; pwd)
dbf=${VYN_DBF:-$(find "$build" -name vyn-dbf -type f -perm -u+x | head -1)}
command -v strace >/dev/null || { echo "strace is not installed (scripts/install-deps)"; exit 2; }
if ! r=$(strace -f -qq -o /dev/null -e inject=fdatasync:error=EIO:when=1 true 2>&1); then
    echo "strace cannot trace here (a container may forbid ptrace: allow it, e.g." \
        "docker run --cap-add=SYS_PTRACE): $r"
    exit 2
fi
[ -n "$dbf" ] || { echo "vyn-dbf not found (VYN_DBF)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VYN_SWEEP_RUN=$run QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

names=$(for c in $calls; do echo "${c%%:*}"; done | sort -u | paste -sd,)
# The count: one run traced, the calls of the marking thread between the marks.
VYN_SWEEP_KEEP=$work/keep strace -f -qq -y -o "$work/count" \
    -e trace="$names,access,faccessat,faccessat2" "$tests" --gtest_filter="$filter" \
    >"$work/clean" 2>&1
grep -q '^SWEEP answer done' "$work/clean" || { echo "the run does not end done:"; cat "$work/clean"; exit 2; }
marker=$(grep -m1 'VYN-SWEEP-BEGIN' "$work/count" | awk '{print $1}')
others=$(awk -v m="$marker" -v re="^($(echo "$names" | tr , '|'))\\(" '
    /VYN-SWEEP-BEGIN/ {on = 1} /VYN-SWEEP-END/ {on = 0}
    on && $1 != m && $2 ~ re {n++} END {print n + 0}' "$work/count")
[ "$others" = 0 ] || echo "note: $others calls of other threads inside the run"
# One try: call $1 failed with $2 at its $3-th invocation; its row in $work/rows.
try_one() {
    local sc=$1 err=$2 n=$3 d=$work/$1-$3
    mkdir -p "$d"
    VYN_SWEEP_KEEP=$d/keep TMPDIR=$d strace -f -qq -y -o "$d/trace" \
        -e trace="$sc,access,faccessat,faccessat2" \
        -e inject="$sc:error=$err:when=$n" "$tests" --gtest_filter="$filter" >"$d/try" 2>&1
    local file answer said found boxes check=ok named fault= r t=
    file=$(grep -m1 'INJECTED' "$d/trace" | sed -n 's/^[0-9]* *[a-z0-9]*([0-9]*<\([^>]*\)>.*/\1/p')
    file=${file##*/}
    # A call made outside the run (the calls before it are not always as
    # many: threads take some of them) is no try of the run.
    if [ -n "$file" ] && ! awk '/VYN-SWEEP-BEGIN/ {on = 1} /VYN-SWEEP-END/ {on = 0}
            /INJECTED/ {exit !on}' "$d/trace"; then
        file="outside the run: $file"
    fi
    answer=$(sed -n 's/^SWEEP answer //p' "$d/try")
    said=$(sed -n 's/^SWEEP said //p' "$d/try")
    found=$(sed -n 's/^SWEEP found //p' "$d/try")
    boxes=$(sed -n 's/^SWEEP \(box\|told\) //p' "$d/try" | paste -sd'#')
    if [ -d "$d/keep" ]; then
        t=("$d"/keep/*.[Dd][Bb][Ff])
        [ -e "${t[0]}" ] && ! r=$("$dbf" check "${t[@]}" 2>&1) &&
            check=$(echo "$r" | sed "s|$d/keep/||" | head -2 | paste -sd' ')
    fi
    [ -n "$answer" ] || answer="none ($(grep -m1 -E 'ERROR|Sanitizer|Failure' "$d/try"))"
    # Whether the boxes name the file that failed: "file", another file of
    # the project ("other"), or none; a folder's sync names a file in it.
    # (A box gives the path then "|"; the error list "(code) FILE reason".)
    if grep -qiF "/$file|" <<<"$boxes" || grep -qiF " $file " <<<"$boxes"; then
        named=file
    elif grep -qiE '\.(DBF|CDX|FPT|RJ\$|RB\$|JIB)(\|| )' <<<"$boxes"; then
        named=other
    else
        named=none
    fi
    if [ -n "$file" ] && [[ "$file" != outside* ]]; then
        if { [ "$answer" = done ] && { [ "$found" != new ] || ! [[ "$boxes" =~ $stands ]]; }; } ||
            [ "$said" = done ] || [ "$named" = none ] ||
            { [ "$named" = other ] && [[ "$file" != .* && "$file" == *.* ]]; } || [ "$check" != ok ]; then
            fault=FAULT
        fi
    fi
    printf '%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$sc:$err" "$n" "${file:--}" "$answer" \
        "$said" "$named" "$found" "$check" "$fault" "$boxes" >"$work/rows/$sc-$n"
    rm -rf "$d"
}
export -f try_one
# What a box says of a run that stands though one of its files failed.
stands='변경 내용은 저장되었습니다|집계는 내역서에 반영하였으나'
export work tests filter dbf stands
mkdir -p "$work/rows"
for c in $calls; do
    IFS=: read -r sc err step <<<"$c"
    # The run's calls of this kind, by number, that reach a file (not a
    # pipe, a socket or a device the test harness writes to).
    nths=$(awk -v m="$marker" -v sc="$sc" '
        $1 != m {next}
        /VYN-SWEEP-BEGIN/ {on = 1} /VYN-SWEEP-END/ {on = 0}
        index($2, sc "(") == 1 {n++; if (on && $2 !~ /<(pipe|socket|anon_inode):|<\/dev\/(null|pts|tty)/) print n}
        ' "$work/count")
    echo "$sc: $(echo $nths | wc -w) calls of the run reach a file"
    if [ -n "$step" ]; then
        nths=$(echo $nths | tr ' ' '\n' | awk -v s="$step" '{n[NR] = $1} END {
            for (i = 1; i <= NR; i++) if ((i - 1) % s == 0 || i == NR) print n[i]}')
        echo "$sc: every ${step}th of them tried: $(echo $nths | wc -w)"
    fi
    for n in $nths; do echo "$sc $err $n"; done
done | tee "$work/plan" | grep -v '^[a-z0-9]* [A-Z]* [0-9]*$'
grep '^[a-z0-9]* [A-Z]* [0-9]*$' "$work/plan" | xargs -P "${SWEEP_JOBS:-3}" -L1 bash -c 'try_one "$@"' _
printf 'call\tN\tfile\tanswer\tsaid\tnamed\tfound\tcheck\tfault\tboxes\n' >"$out"
cat "$work"/rows/* | sort -t$'\t' -k1,1 -k2,2n >>"$out"
total=$(awk -F'\t' 'NR > 1 && $3 != "-" && $3 !~ /^outside/' "$out" | wc -l)
faults=$(awk -F'\t' 'NR > 1 && $9 == "FAULT"' "$out" | wc -l)
echo "$run: $total failed calls met the run, $faults faults (rows in $out)"
[ "$faults" = 0 ] || { awk -F'\t' 'NR > 1 && $9 == "FAULT"' "$out"; exit 1; }
