# Shared by the scripts: privileges, packages and the build.
set -euo pipefail

PELMORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${PELMORA_BUILD_DIR:-$PELMORA_ROOT/build}"
# Let ccache reuse objects between clones in different directories.
export CCACHE_BASEDIR="$PELMORA_ROOT" CCACHE_NOHASHDIR=true

# Debian packages the build, the tests and the client need.
PELMORA_PACKAGES=(
  cmake g++ ninja-build ccache pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
  qtkeychain-qt6-dev libsecret-1-0 qt6-tools-dev qt6-l10n-tools
  qt6-webengine-dev
  libpq-dev libsqlite3-dev libsodium-dev libsane-dev libsane1
  postgresql-15 postgresql-contrib
  fonts-wqy-microhei xvfb xauth openbox gnome-keyring dbus-daemon dbus-x11 imagemagick
  xdg-utils openssl ca-certificates qt6-translations-l10n
  libreoffice-writer libreoffice-calc libreoffice-impress libreoffice-draw python3-uno libreoffice-l10n-zh-cn
  qt6-image-formats-plugins poppler-utils tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-eng unzip
  clang libclang-rt-dev dpkg-dev desktop-file-utils appstream curl sqlite3
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PELMORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

build_project() {
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$PELMORA_ROOT" -B "$BUILD_DIR" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  # Targets to build may be named (the demo needs only the programs); default: everything.
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
}
