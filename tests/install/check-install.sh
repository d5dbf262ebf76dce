#!/usr/bin/env bash
# Installs the built package into a scratch prefix, then builds the example
# in tests/install/consumer twice as a project outside the tree, once with
# CMake's find_package(RegexComponent) and once with the flags of
# `pkg-config --cflags --libs regexcomponent`, and runs both builds.
set -euo pipefail
build_dir=$1
source_dir=$2
consumer="$source_dir/tests/install/consumer"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
libdir=$(dirname "$(find "$scratch/prefix" -name 'libregexcomponent.so' -print -quit)")
export LD_LIBRARY_PATH="$libdir:${LD_LIBRARY_PATH:-}"

# The example writes and removes a folder of its own in the current folder.
cmake -S "$consumer" -B "$scratch/build" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/build" >/dev/null
(cd "$scratch" && "$scratch/build/consumer")
echo "CMake: installed package found, linked and ran"

if ! command -v pkg-config >/dev/null; then
  echo "pkg-config is not installed (make deps installs it)" >&2
  exit 1
fi
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs regexcomponent)
# The flags must name the scratch prefix, not where the build was configured to install.
case "$flags" in
  *"$scratch/prefix"*) ;;
  *) echo "pkg-config gives flags outside the installed prefix: $flags" >&2; exit 1 ;;
esac
# shellcheck disable=SC2086 # the flags are words
${CXX:-c++} -std=c++17 "$consumer/main.cpp" $flags -o "$scratch/consumer-pc"
(cd "$scratch" && "$scratch/consumer-pc" >/dev/null)
echo "pkg-config: $flags, built and ran"
