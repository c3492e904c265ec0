#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the client needs.
# Idempotent: packages already installed are skipped, and apt is not touched when none is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev pkg-config
  libluajit-5.1-dev libtolua++5.1-dev
  zlib1g-dev rapidjson-dev libpugixml-dev libpng-dev libjpeg62-turbo-dev libzip-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libmp3lame-dev
  libasound2-dev
  libfreetype-dev fonts-dejavu-core fonts-wqy-microhei
  libcurl4-openssl-dev ca-certificates libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmsgpack-dev
  default-jdk-headless
  zip unzip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
