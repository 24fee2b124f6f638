# A throwaway PostgreSQL cluster on 127.0.0.1 in a temporary directory. Source, then call pg_start / pg_stop.
PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
PG_DIR=""
PG_PORT=""

pg_free_port() {
  python3 - <<'PY'
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

pg_run() {
  if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/sh -c "$*"; else sudo -u postgres sh -c "$*"; fi
}

# The test superuser connects without a password; every other role (the accounts of a database in per-user mode)
# must give its SCRAM password, as on a deployed server.
pg_hba() {
  pg_run "printf '%s\\n' 'local all postgres trust' 'host all postgres 127.0.0.1/32 trust' \
    'local all all scram-sha-256' 'host all all 127.0.0.1/32 scram-sha-256' 'host all all ::1/128 scram-sha-256' >$1"
}

pg_start() {
  PG_DIR="$(mktemp -d /tmp/pelmora-pg-XXXXXX)"
  PG_PORT="$(pg_free_port)"
  chmod 755 "$PG_DIR"
  as_root install -d -o postgres -g postgres -m 700 "$PG_DIR/data" "$PG_DIR/run"
  (cd /tmp && pg_run "$PG_BIN/initdb -D $PG_DIR/data -U postgres -A trust -E UTF8 --locale=C.UTF-8" >"$PG_DIR/initdb.log" 2>&1) || {
    cat "$PG_DIR/initdb.log"; return 1; }
  pg_hba "$PG_DIR/data/pg_hba.conf"
  (cd /tmp && pg_run "$PG_BIN/pg_ctl -D $PG_DIR/data -l $PG_DIR/run/server.log -w -t 60 -o \"-h 127.0.0.1 -p $PG_PORT -k $PG_DIR/run\" start") >/dev/null || {
    as_root cat "$PG_DIR/run/server.log"; return 1; }
  export PELMORA_TEST_PG_URL="postgresql://postgres@127.0.0.1:$PG_PORT/postgres"
  echo "PostgreSQL is running on 127.0.0.1:$PG_PORT"
}

pg_stop() {
  if [ -n "$PG_DIR" ] && [ -d "$PG_DIR/data" ]; then
    (cd /tmp && pg_run "$PG_BIN/pg_ctl -D $PG_DIR/data -m fast -w stop") >/dev/null 2>&1 || true
    as_root rm -rf "$PG_DIR"
  fi
  PG_DIR=""
}
