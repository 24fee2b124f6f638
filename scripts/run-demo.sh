#!/usr/bin/env bash
# Installs what the project needs, builds it, creates the embedded default setup (an SQLite database with seed
# and demo data, a pelmora-server on 127.0.0.1 that hands its settings to the client) and starts the client.
# Packages are installed with sudo when not run as root; everything else runs as the calling user.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_project pelmora pelmora-server pelmoractl

DEMO_DIR="${PELMORA_DEMO_DIR:-$HOME/.local/share/pelmora-demo}"
DB="$DEMO_DIR/pelmora.sqlite"
CTL="$BUILD_DIR/src/pelmoractl"
mkdir -p "$DEMO_DIR"

if [ ! -f "$DB" ]; then
  "$CTL" init-db --db "sqlite:$DB" --admin-password admin --system-password system --demo
fi

port="${PELMORA_DEMO_PORT:-8731}"
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  port=0 # taken: let the server choose a free one
fi
"$CTL" server-config --db "sqlite:$DB" --port "$port" --out "$DEMO_DIR/server.ini"

"$BUILD_DIR/src/pelmora-server" --config "$DEMO_DIR/server.ini" >"$DEMO_DIR/server.out" 2>"$DEMO_DIR/server.log" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
url=""
for _ in $(seq 1 100); do
  url="$(sed -n 's/^pelmora-server listening on \(http[^ ]*\).*/\1/p' "$DEMO_DIR/server.out" 2>/dev/null | head -n 1)"
  [ -n "$url" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$DEMO_DIR/server.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "run-demo: pelmora-server did not start" >&2; exit 1; }
echo "pelmora-server: $url (database $DB)"

# The client's profile lives beside the demo database; its sys.ini names the server.
export PELMORA_HOME="$DEMO_DIR/client"
mkdir -p "$PELMORA_HOME"
ini="$PELMORA_HOME/sys.ini"
if [ -f "$ini" ] && grep -q '^webserver=' "$ini"; then
  sed -i "s|^webserver=.*|webserver=$url|" "$ini"
else
  printf '[web]\nwebserver=%s\n\n[login]\nuser=zhangsan\n' "$url" >"$ini"
fi

echo "Sign in as zhangsan / pelmora1 (or Admin / admin)."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the client under Xvfb (it will not be visible)."
  xvfb-run -a -s '-screen 0 1600x1000x24' "$BUILD_DIR/src/pelmora" "$@"
else
  "$BUILD_DIR/src/pelmora" "$@"
fi
