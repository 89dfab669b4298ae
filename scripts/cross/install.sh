#!/usr/bin/env bash
# Installs, as root, the Debian packages the cross checks need: mingw-w64, its zlib and Wine for
# Windows x86_64, the ARM64 Linux cross compiler and qemu-user, clang and the LLVM binary tools for
# the image checks, the GoogleTest sources (libgtest-dev ships them in /usr/src/googletest) that
# run-all.sh builds for each target, CLI11's headers (libcli11-dev), which every target's zrkhost
# takes from the build machine, python3 (the package tests' second zip writer and reader, natively
# and under qemu) and, for the native build release.sh runs before the cross targets, zlib1g-dev;
# for Windows ARM64 npm (which fetches the Zig toolchain), mmdebstrap and qemu-user-static (arm64
# Wine in its own tree), unzip (the package's second reader), zip (the package as users make it,
# zip -r) and ExifTool (which reads the Windows DLLs' version resource for the image checks).
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine64
    g++-aarch64-linux-gnu qemu-user qemu-user-static mmdebstrap
    clang lld llvm
    g++ cmake ninja-build libgtest-dev libgmock-dev libcli11-dev zlib1g-dev python3
    unzip zip libimage-exiftool-perl
)
# npm comes with Node.js where that is installed from elsewhere; Debian's otherwise.
command -v npm >/dev/null || packages+=(npm)

export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null 2>&1; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi
