#!/usr/bin/env bash
# Installs what building mojisift needs on a fresh Debian machine (skips what is there).
# With no argument: also what the tests, the package check and CI need. With "build": only the
# compiler and CMake, for building the programs.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v gzip >/dev/null || need+=(gzip)
command -v pkg-config >/dev/null || need+=(pkg-config)
# XXH3, the hash of the duplicate filter.
[ -e /usr/include/xxhash.h ] || need+=(libxxhash-dev)
if [ "${1:-}" != build ]; then
  command -v python3 >/dev/null || need+=(python3)
  [ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  # The Debian package: dpkg-shlibdeps for its dependencies, lintian and file to check it.
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v lintian >/dev/null || need+=(lintian)
  command -v file >/dev/null || need+=(file)
  # The manual page and completion tests.
  command -v man >/dev/null || need+=(man-db)
  command -v zsh >/dev/null || need+=(zsh)
  command -v fish >/dev/null || need+=(fish)
  # The fuzz targets: clang with libFuzzer.
  command -v clang++ >/dev/null || need+=(clang)
  # The scale-out test (moreutils has another program of that name).
  parallel --version 2>/dev/null | grep -q "GNU parallel" || need+=(parallel)
fi
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi
