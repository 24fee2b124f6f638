#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory (build-fuzz/, apart from the g++ build) and
# runs each for a bounded time on its seed corpus (fuzz/corpus/<target>/). Fails when a target finds a crash, a
# leak, undefined behaviour or a broken property. Prints one line per target:
#   figure: fuzz <target> executions <n>
# Usage: scripts/fuzz.sh [seconds per target, default 20] [target...]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SECONDS_PER_TARGET="${1:-20}"
shift || true
FUZZ_DIR="${PELMORA_FUZZ_BUILD_DIR:-$PELMORA_ROOT/build-fuzz}"
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(FuzzServerPage FuzzIniFile FuzzListTag FuzzRightsStrings FuzzHttpRequest)

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
    >/dev/null 2>&1; then
  echo "Installing: clang libclang-rt-dev"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends clang libclang-rt-dev
fi

gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$FUZZ_DIR/CMakeCache.txt" ]; then
  cmake -S "$PELMORA_ROOT" -B "$FUZZ_DIR" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_FUZZ=ON
fi
cmake --build "$FUZZ_DIR" -j"$(nproc)" --target pelmora_fuzzers

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${TARGETS[@]}"; do
  work="$FUZZ_DIR/corpus-work/$target"
  artifacts="$FUZZ_DIR/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  log="$FUZZ_DIR/$target.log"
  # New inputs go to the work directory; the repository's seeds are read only.
  if "$FUZZ_DIR/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$work" "$PELMORA_ROOT/fuzz/corpus/$target" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    echo "fuzz: $target failed, see $log; inputs in $artifacts" >&2
    grep -E "ERROR:|runtime error|fuzz check failed|SUMMARY" "$log" | head -5 >&2 || true
  fi
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE "[0-9]+$" | tail -1 || true)
  echo "figure: fuzz $target executions ${runs:-0}"
  echo "figure: fuzz $target result $result"
done
exit "$status"
