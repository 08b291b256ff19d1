#!/usr/bin/env bash
# Installs with apt-get what building and testing need and this machine lacks.
set -euo pipefail
packages=(cmake ninja-build g++ binutils libgtest-dev python3 dosbox wine wine64 valgrind clang libclang-rt-14-dev mtools qemu-system-x86)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
