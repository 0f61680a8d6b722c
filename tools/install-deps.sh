#!/usr/bin/env bash
# Installs what building mojisift needs on a fresh Debian machine (skips what is there).
# With no argument: also what the tests, the package check and CI need, and the packages the
# text corpus is extracted from (tools/gen_text_corpus.py). With "build": only the compiler and
# CMake, for building the programs. With "corpus": only the corpus's packages. With "python":
# only what the Python module, its tests and its Dask recipe need (Debian's /usr/bin/python3).
set -euo pipefail
mode="${1:-all}"
need=()
# Adds each package that dpkg does not list as installed.
need_packages() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
}
if [ "$mode" != corpus ]; then
  command -v cmake >/dev/null || need+=(cmake)
  command -v g++ >/dev/null || need+=(g++)
  command -v gzip >/dev/null || need+=(gzip)
  command -v pkg-config >/dev/null || need+=(pkg-config)
  # XXH3, the hash of the duplicate filter.
  [ -e /usr/include/xxhash.h ] || need+=(libxxhash-dev)
fi
if [ "$mode" = all ]; then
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
  # The peer of the whole-file conversion benchmark (bench/from_auto_speed.sh).
  command -v uchardet >/dev/null || need+=(uchardet)
  # The scale-out test (moreutils has another program of that name).
  parallel --version 2>/dev/null | grep -q "GNU parallel" || need+=(parallel)
fi
if [ "$mode" = all ] || [ "$mode" = python ]; then
  # The Python module: pybind11, the setuptools build and the virtual environments it is
  # installed into, pytest, and Dask with pandas for the recipe's test.
  need_packages python3-dev python3-venv python3-pip python3-setuptools python3-wheel \
    pybind11-dev python3-pybind11 python3-pytest python3-dask python3-distributed python3-pandas
fi
if [ "$mode" != build ] && [ "$mode" != python ]; then
  command -v python3 >/dev/null || need+=(python3)
  # Renderer of the manual pages and reader of the gettext catalogues.
  command -v groff >/dev/null || need+=(groff-base)
  command -v msgunfmt >/dev/null || need+=(gettext)
  need_packages fortunes-min fortunes-zh fortunes-bg fortunes-br fortunes-cs fortunes-de \
    fortunes-debian-hints fortunes-eo fortunes-eo-ascii fortunes-eo-iso3 fortunes-es fortunes-ga \
    fortunes-it fortunes-mario fortunes-pl fortunes-ru fortunes-bofh-excuses
  need_packages manpages-ja manpages-cs manpages-da manpages-de manpages-el manpages-es \
    manpages-fi manpages-fr manpages-hu manpages-id manpages-it manpages-mk manpages-nb \
    manpages-nl manpages-pl manpages-pt-br manpages-ro manpages-ru manpages-sr manpages-sv \
    manpages-uk manpages-vi manpages-pt manpages-tr manpages-zh
  need_packages unicode-cldr-core libx11-data
  # The gettext domains read (GETTEXT_DOMAINS in the script).
  need_packages iso-codes libgtk2.0-common libglib2.0-data libgdk-pixbuf2.0-common \
    at-spi2-common libpam-runtime shared-mime-info xdg-user-dirs gsettings-desktop-schemas \
    python-apt-common appstream xkb-data libgstreamer1.0-0 libapt-pkg6.0 apt dpkg coreutils \
    grep sed wget gettext-base libavahi-common-data
  # The word lists of the text corpus.
  need_packages wamerican wfrench wngerman wspanish witalian wportuguese wpolish wukrainian \
    hunspell-cs hunspell-tr hunspell-el hunspell-ru
fi
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi
