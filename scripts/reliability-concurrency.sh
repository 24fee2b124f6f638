#!/usr/bin/env bash
# The concurrency test at full length: 8 clients on PostgreSQL and 4 on SQLite for a minute each (the ctest run
# takes 10 seconds). Builds first; starts a throwaway PostgreSQL unless PELMORA_TEST_PG_URL is set.
#   scripts/reliability-concurrency.sh [seconds]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/postgres.sh"

seconds="${1:-60}"
cmake --build "$BUILD_DIR" --target TestConcurrency
if [ -z "${PELMORA_TEST_PG_URL:-}" ]; then
  trap pg_stop EXIT
  pg_start
fi
export QT_QPA_PLATFORM=offscreen PELMORA_CONCURRENCY_SECONDS="$seconds"
status=0
for backend in sqlite postgresql; do
  PELMORA_TEST_DB="$backend" "$BUILD_DIR/tests/TestConcurrency" clientsAtOnceLoseNothing || status=1
done
exit "$status"
