#!/usr/bin/env bash
# Installs what the project needs, builds it, starts a throwaway PostgreSQL on 127.0.0.1 and runs every test
# (core tests on SQLite and on PostgreSQL, GUI tests offscreen), then the fuzz targets (scripts/fuzz.sh). Exits
# non-zero when a test or a fuzz target fails, or no test ran.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/postgres.sh"

install_packages
build_project

trap pg_stop EXIT
pg_start

export QT_QPA_PLATFORM=offscreen
log="$BUILD_DIR/ctest.log"
set +e
(cd "$BUILD_DIR" && ctest --output-on-failure --no-tests=error -j2 "$@") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
if ! grep -qE '^[0-9]+% tests passed' "$log"; then
  echo "test-all: no test ran" >&2
  exit 1
fi

# The packages: built, installed, run and purged again. That changes the machine, so only as root.
if [ -n "${PELMORA_SKIP_PACKAGE_TEST:-}" ]; then
  echo "test-all: package install test skipped (PELMORA_SKIP_PACKAGE_TEST is set)"
elif [ "$(id -u)" -eq 0 ]; then
  "$PELMORA_ROOT/scripts/package-test.sh" || status=1
else
  echo "test-all: package install test skipped: it installs packages and needs root (scripts/package-test.sh)"
fi

# The libFuzzer targets, in their own clang build, 20 seconds each (PELMORA_SKIP_FUZZ=1 leaves them out).
if [ "${PELMORA_SKIP_FUZZ:-0}" != 1 ]; then
  if ! "$PELMORA_ROOT/scripts/fuzz.sh" "${PELMORA_FUZZ_SECONDS:-20}"; then
    echo "test-all: a fuzz target failed" >&2
    status=1
  fi
fi
exit "$status"
