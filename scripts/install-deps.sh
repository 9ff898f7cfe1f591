#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Runs apt-get only when something is missing; works as root or through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ lld make pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qtkeychain-qt6-dev qt6-translations-l10n
  libsecret-1-0 libssl-dev libvterm-dev libicu-dev libpng-dev libcpp-httplib-dev libbenchmark-dev
  imagemagick gsfonts libmagickcore-6.q16-6-extra
  fonts-dejavu-core fonts-noto-color-emoji fonts-material-design-icons-iconfont xplanet-images
  dbus gnome-keyring libsecret-tools zsh xvfb xauth python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" apt-get update -q; then
  echo "install-deps: apt-get update failed" >&2
  exit 1
fi
if ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  # Name the package that failed, one by one, so the message is useful.
  for p in "${missing[@]}"; do
    if ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "$p" >/dev/null 2>&1; then
      echo "install-deps: could not install package '$p'" >&2
    fi
  done
  exit 1
fi
