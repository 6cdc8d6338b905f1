#!/bin/sh
# Builds the table-reader fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for SECONDS on at most 3 workers, seeded from
# tables our engine and the tests' layouts make.
#   fuzz/run.sh SECONDS [WORKERS]
# Build in fuzz/build, corpus in fuzz/corpus, crashes in fuzz/findings, log in fuzz/logs/run.log.
set -eu
seconds=${1:?usage: fuzz/run.sh SECONDS [WORKERS]}
workers=${2:-3}
[ "$workers" -gt 3 ] && workers=3
here=$(cd "$(dirname "$0")" && pwd)
build=$here/build
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$workers"
mkdir -p "$here/corpus" "$here/seeds" "$here/findings" "$here/logs"
"$build/dbf_seeds" "$here/seeds"
cd "$here/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Fork mode keeps every worker going after a finding and merges what they find into the corpus.
"$build/dbf_fuzz" -fork="$workers" -ignore_crashes=1 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$here/findings/" \
    "$here/corpus" "$here/seeds" 2>&1 | tee "$here/logs/run.log"
