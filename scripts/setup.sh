#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, what the builds and the tests need.
#   setup.sh linux   - the native build (cmake, g++, GoogleTest, nlohmann/json) and its tests
#   setup.sh all     - everything: the Windows builds under Wine, the GUI tests and the fuzz targets
#                      (clang with libFuzzer and the sanitizer runtimes) included
set -euo pipefail

want=(cmake g++ make googletest libgtest-dev nlohmann-json3-dev python3 python3-jsonschema
      groff man-db zsh bash-completion
      qemu-system-x86 libvirt-clients)  # the baseline's hypervisor forms are tested against both
if [ "${1:-all}" = all ]; then
  want+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 xvfb xauth xdotool stress-ng
         fonts-ipafont-gothic fonts-ipafont-mincho locales cpuid imagemagick icoutils unzip clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "setup: installing ${missing[*]}" >&2
  $sudo apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The multibyte build's dialogs are tested in a Japanese locale.
if [ "${1:-all}" = all ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
