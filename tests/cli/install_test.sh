#!/usr/bin/env bash
# `cmake --install` puts the programs, manual pages, completions and documents under the prefix.
# Usage: install_test.sh BUILD_DIR PROGRAM...
set -euo pipefail
build=$1; shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for program in "$@"; do
  for file in bin/$program share/man/man1/$program.1.gz \
              share/bash-completion/completions/$program share/zsh/vendor-completions/_$program \
              share/fish/vendor_completions.d/$program.fish; do
    [ -f "$prefix/$file" ] || { echo "missing: $file"; status=1; }
  done
  [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; status=1; }
  "$prefix/bin/$program" --version 2>&1 | grep -q "^$program [0-9]" || { echo "$program --version fails"; status=1; }
  gzip -t "$prefix/share/man/man1/$program.1.gz" || status=1
done
for file in README.md LICENSE copyright changelog.gz; do
  [ -f "$prefix/share/doc/mojisift/$file" ] || { echo "missing: share/doc/mojisift/$file"; status=1; }
done
[ $status -eq 0 ] && echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
exit $status
