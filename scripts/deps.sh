#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian 12, as root).
#   scripts/deps.sh              the build, the tests and the main job
#   scripts/deps.sh --emulated   what the emulated machine needs (scripts/guest/),
#                                asked for only where 32-bit programs run there
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
          zlib1g-dev nlohmann-json3-dev libcli11-dev
          g++-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev binutils-mingw-w64-i686
          g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
          wine wine32:i386 wine64 fonts-wine fonts-liberation xvfb x11-utils imagemagick zip unzip p7zip-full nsis)
if [ "${1:-}" = --emulated ]; then
  packages=(qemu-system-x86 mmdebstrap e2fsprogs)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "deps: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi
echo "deps: installing ${missing[*]}"
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
log=$(mktemp /tmp/deps.XXXXXX.log)
if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "deps: installing the packages failed; see $log" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
rm -f "$log"
