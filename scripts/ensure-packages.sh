#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the one line to run and stops.
set -euo pipefail

# clang-format-14 by its version: the tree is formatted with it, and test.sh
# checks with that binary, since other versions lay out the same code
# differently. debhelper builds the Debian package, mmdebstrap makes the
# fresh root its install is tried in, and systemd brings systemd-analyze,
# which checks its units.
packages=(cmake ninja-build make g++ clang libclang-rt-dev libgtest-dev libgmock-dev
          libbenchmark-dev libncurses-dev libhpdf-dev poppler-utils tmux clang-format-14
          clang-tidy scdoc dpkg-dev lintian libvterm-dev nettle-dev pkg-config
          debhelper mmdebstrap systemd)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run this once, then try again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 2
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
