#!/usr/bin/env bash
# Builds the Debian packages, installs them with apt-get, creates an SQLite database with the installed
# pelmoractl, starts the installed server as its unit says (through systemd when it runs this machine, otherwise
# the unit's ExecStart as the unit's user), checks it answers over TLS with the certificate the package made,
# signs in from the installed client offscreen, then purges both packages and checks nothing is left.
# Needs root. Refuses to run when a Pelmora package is already installed (purging would remove it).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
started=$(date +%s)

say() { echo "package-test: [$(($(date +%s) - started)) s] $*"; }
fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (apt-get install, a system account)"
for p in pelmora pelmora-server; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
    fail "the package $p is installed already; this test would purge it"
  fi
done

SCRATCH="$(mktemp -d /tmp/pelmora-package-test.XXXXXX)"
chmod 755 "$SCRATCH"
user_existed=0
getent passwd pelmora >/dev/null && user_existed=1
state_existed=0
[ -e /var/lib/pelmora ] && state_existed=1
server_pid=""
installed=0

cleanup() {
  local status=$?
  set +e
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q pelmora pelmora-server >"$SCRATCH/purge.log" 2>&1 ||
      cat "$SCRATCH/purge.log" >&2
  fi
  [ "$state_existed" -eq 0 ] && rm -rf /var/lib/pelmora
  if [ "$user_existed" -eq 0 ] && getent passwd pelmora >/dev/null; then
    userdel pelmora 2>/dev/null
    getent group pelmora >/dev/null && groupdel pelmora 2>/dev/null
  fi
  rm -rf "$SCRATCH"
  exit "$status"
}
trap cleanup EXIT

# --- Build -----------------------------------------------------------------------------------------------------
say "building the programs and the packages"
build_project pelmora pelmora-server pelmoractl >"$SCRATCH/build.log" 2>&1 || {
  tail -n 30 "$SCRATCH/build.log" >&2
  fail "build"
}
rm -f "$BUILD_DIR"/pelmora_*.deb "$BUILD_DIR"/pelmora-server_*.deb
(cd "$BUILD_DIR" && cpack -G DEB) >"$SCRATCH/cpack.log" 2>&1 || {
  cat "$SCRATCH/cpack.log" >&2
  fail "cpack"
}
client_deb=$(ls "$BUILD_DIR"/pelmora_*.deb)
server_deb=$(ls "$BUILD_DIR"/pelmora-server_*.deb)

# The loader's dependencies and the ones it cannot see are both declared.
client_depends=$(dpkg-deb -f "$client_deb" Depends)
server_depends=$(dpkg-deb -f "$server_deb" Depends)
for d in libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql libssl3 python3-uno libreoffice-writer; do
  grep -qw -- "$d" <<<"$client_depends" || fail "pelmora does not depend on $d: $client_depends"
done
for d in libqt6network6 libqt6sql6-sqlite libqt6sql6-psql libssl3 openssl adduser; do
  grep -qw -- "$d" <<<"$server_depends" || fail "pelmora-server does not depend on $d: $server_depends"
done

# --- Install ---------------------------------------------------------------------------------------------------
say "installing $(basename "$client_deb") and $(basename "$server_deb")"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$client_deb" "$server_deb" >"$SCRATCH/install.log" 2>&1 || {
  cat "$SCRATCH/install.log" >&2
  fail "apt-get install"
}

for f in /usr/bin/pelmora /usr/bin/pelmora-server /usr/bin/pelmoractl /usr/share/applications/pelmora.desktop \
  /usr/share/metainfo/io.pelmora.Pelmora.metainfo.xml /usr/share/icons/hicolor/scalable/apps/pelmora.svg \
  /usr/share/icons/hicolor/48x48/apps/pelmora.png /usr/lib/systemd/system/pelmora-server.service; do
  [ -f "$f" ] || fail "$f is not installed"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/pelmora.desktop || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/io.pelmora.Pelmora.metainfo.xml >"$SCRATCH/appstream.log" 2>&1 || {
    cat "$SCRATCH/appstream.log" >&2
    fail "AppStream metadata"
  }
fi
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /usr/lib/systemd/system/pelmora-server.service || fail "systemd unit"
fi

# What postinst set up: the account, the configuration only the server's group reads, a TLS pair whose key
# only the server's group reads.
getent passwd pelmora >/dev/null || fail "no pelmora account"
[ "$(getent passwd pelmora | cut -d: -f7)" != /bin/bash ] || fail "the pelmora account has a login shell"
[ "$(stat -c '%U:%G %a' /etc/pelmora/server.ini)" = "root:pelmora 640" ] ||
  fail "/etc/pelmora/server.ini is $(stat -c '%U:%G %a' /etc/pelmora/server.ini)"
[ "$(stat -c '%U:%G %a' /etc/pelmora/tls/server.key)" = "root:pelmora 640" ] ||
  fail "/etc/pelmora/tls/server.key is $(stat -c '%U:%G %a' /etc/pelmora/tls/server.key)"
openssl x509 -in /etc/pelmora/tls/server.crt -noout -checkend 86400 >/dev/null || fail "the certificate is not valid"
[ "$(stat -c '%U' /var/lib/pelmora)" = pelmora ] || fail "/var/lib/pelmora is not the server's"

# --- Database and configuration, as an operator would ----------------------------------------------------------
DB=/var/lib/pelmora/pelmora.sqlite
ADMIN_PASSWORD=Pk9test$RANDOM
runuser -u pelmora -- pelmoractl init-db --db "sqlite:$DB" --admin-password "$ADMIN_PASSWORD" \
  --system-password "Sy5test$RANDOM" >"$SCRATCH/init-db.log" 2>&1 || {
  cat "$SCRATCH/init-db.log" >&2
  fail "pelmoractl init-db"
}
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=8443
while ! port_free "$port"; do port=$((port + 1)); done
pelmoractl server-config --db "sqlite:$DB" --port "$port" --tls-cert /etc/pelmora/tls/server.crt \
  --tls-key /etc/pelmora/tls/server.key --out /etc/pelmora/server.ini >/dev/null || fail "pelmoractl server-config"
chgrp pelmora /etc/pelmora/server.ini
chmod 0640 /etc/pelmora/server.ini

# Installing again (an upgrade runs the same postinst) keeps the operator's configuration and the TLS pair.
kept=$(md5sum /etc/pelmora/server.ini /etc/pelmora/tls/server.crt /etc/pelmora/tls/server.key)
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "$server_deb" >"$SCRATCH/reinstall.log" 2>&1 || {
  cat "$SCRATCH/reinstall.log" >&2
  fail "apt-get install --reinstall"
}
[ "$(md5sum /etc/pelmora/server.ini /etc/pelmora/tls/server.crt /etc/pelmora/tls/server.key)" = "$kept" ] ||
  fail "installing again changed the configuration or the TLS pair"
[ "$(stat -c '%U:%G %a' /etc/pelmora/server.ini)" = "root:pelmora 640" ] || fail "installing again changed server.ini's mode"

# --- Server ----------------------------------------------------------------------------------------------------
unit=/usr/lib/systemd/system/pelmora-server.service
if [ -d /run/systemd/system ]; then
  say "starting pelmora-server through systemd"
  systemctl daemon-reload
  systemctl restart pelmora-server.service || {
    journalctl -u pelmora-server.service -n 30 --no-pager >&2
    fail "systemctl start"
  }
else
  # No systemd here: what the unit would run, as the unit's account and group, without privileges and unable to
  # gain any (User=, Group=, NoNewPrivileges=, the empty CapabilityBoundingSet=).
  exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
  unit_user=$(sed -n 's/^User=//p' "$unit")
  unit_group=$(sed -n 's/^Group=//p' "$unit")
  say "no systemd: running '$exec_start' as $unit_user:$unit_group"
  # shellcheck disable=SC2086 # the unit's command line, split as systemd splits it (no quotes in it)
  setpriv --reuid="$unit_user" --regid="$unit_group" --init-groups --no-new-privs --bounding-set=-all \
    --inh-caps=-all $exec_start >"$SCRATCH/server.out" 2>"$SCRATCH/server.log" &
  server_pid=$!
fi
url="https://localhost:$port"
for _ in $(seq 1 100); do
  curl -s -o /dev/null --cacert /etc/pelmora/tls/server.crt "$url/setup/server.asp" && break
  [ -z "$server_pid" ] || kill -0 "$server_pid" 2>/dev/null || {
    cat "$SCRATCH/server.log" >&2
    fail "pelmora-server ended"
  }
  sleep 0.1
done
# Verified against the generated certificate, by the name localhost: the page carries the database settings.
page=$(curl -sS --fail --cacert /etc/pelmora/tls/server.crt "$url/setup/server.asp" | pelmoractl decrypt) ||
  fail "no page over TLS from $url"
grep -qF "$DB" <<<"$page" || fail "the page does not name the database: $page"
if [ -n "$server_pid" ]; then
  [ "$(ps -o user= -p "$server_pid")" = pelmora ] || fail "pelmora-server runs as $(ps -o user= -p "$server_pid")"
fi
if curl -s -o /dev/null "http://localhost:$port/setup/server.asp"; then
  fail "pelmora-server answered plain HTTP"
fi

# --- Client ----------------------------------------------------------------------------------------------------
client_home="$SCRATCH/home"
mkdir -p "$client_home/.config/pelmora" "$SCRATCH/run"
chmod 700 "$SCRATCH/run"
printf '[web]\nwebserver=%s\ncafile=/etc/pelmora/tls/server.crt\n' "$url" >"$client_home/.config/pelmora/sys.ini"
run_client() {
  env -i PATH=/usr/bin:/bin HOME="$client_home" XDG_RUNTIME_DIR="$SCRATCH/run" QT_QPA_PLATFORM=offscreen \
    LANG=C.UTF-8 timeout 180 /usr/bin/pelmora "$@"
}

say "signing in as Admin with a wrong password"
set +e
echo "Wrong1password" | run_client --sign-in-check Admin >"$SCRATCH/refused.out" 2>"$SCRATCH/refused.err"
status=$?
set -e
[ "$status" -eq 1 ] || {
  cat "$SCRATCH/refused.out" "$SCRATCH/refused.err" >&2
  fail "a wrong password ended the check with $status, not 1"
}
grep -q '^pelmora: ' "$SCRATCH/refused.err" || fail "a refused sign-in gave no reason"
! grep -q 'main window is up' "$SCRATCH/refused.out" || fail "a wrong password reached the main window"
say "refused as it should be: $(head -n 1 "$SCRATCH/refused.err")"

say "signing in as Admin from the installed client"
set +e
echo "$ADMIN_PASSWORD" | run_client --sign-in-check Admin >"$SCRATCH/client.out" 2>"$SCRATCH/client.err"
status=$?
set -e
if [ "$status" -ne 0 ] || ! grep -q 'signed in as Admin; the main window is up' "$SCRATCH/client.out"; then
  cat "$SCRATCH/client.out" "$SCRATCH/client.err" >&2
  fail "the installed client did not sign in (status $status)"
fi
# The sign-in reached the database the server's page names: it logged there.
signins=$(sqlite3 "$DB" "SELECT COUNT(*) FROM T_Log WHERE OprationUser='Admin' AND OprationContent='[Admin]登录系统'") || fail "cannot read $DB"
[ "$signins" = 1 ] || {
  sqlite3 "$DB" "SELECT * FROM T_Log" >&2
  fail "$DB holds $signins sign-in lines for Admin, not 1"
}

# --- Remove ----------------------------------------------------------------------------------------------------
if [ -n "$server_pid" ]; then
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
fi
say "purging the packages"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q pelmora pelmora-server >"$SCRATCH/purge.log" 2>&1 || {
  cat "$SCRATCH/purge.log" >&2
  fail "apt-get purge"
}
installed=0
for f in /usr/bin/pelmora /usr/bin/pelmora-server /usr/bin/pelmoractl /usr/lib/systemd/system/pelmora-server.service \
  /etc/pelmora /etc/systemd/system/multi-user.target.wants/pelmora-server.service; do
  [ ! -e "$f" ] || fail "$f is still there after purging"
done
[ -f "$DB" ] || fail "purging removed the database"

say "passed in $(($(date +%s) - started)) s"
