#!/usr/bin/env bash
# Installs, as root, the Debian packages the cross checks need: mingw-w64 and Wine for Windows
# x86_64, the ARM64 Linux cross compiler and qemu-user, clang/lld and the LLVM binary tools for the
# Windows ARM64 compile and the image checks, and the GoogleTest sources (libgtest-dev ships them in
# /usr/src/googletest) that run-all.sh builds for each target.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64
    g++-aarch64-linux-gnu qemu-user
    clang lld llvm
    cmake ninja-build libgtest-dev libgmock-dev
)

export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null 2>&1; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi
