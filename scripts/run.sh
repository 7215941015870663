#!/usr/bin/env bash
# Builds the Linux host and runs Leafscope on this machine; the files go to ./cpuid/ of the directory
# this is started from. Arguments are passed on (--no-ui, --replay FILE, --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" linux
cmake --preset linux -S "$root" >/dev/null
cmake --build "$root/build/linux" -j"$(nproc)" --target leafscope >/dev/null
exec "$root/build/linux/app/host_linux/leafscope" "$@"
