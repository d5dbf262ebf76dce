#!/usr/bin/env bash
# Installs the built package into a scratch prefix, then builds the example
# in tests/install/consumer as a project outside the tree, with CMake's
# find_package(RegexComponent) (once as a C++17 project and once as a C++14
# one, which the package's target must raise to the C++17 its headers need)
# and with the flags of `pkg-config --cflags --libs regexcomponent`, and runs
# each build.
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

cmake -S "$consumer" -B "$scratch/build14" -DCONSUMER_CXX_STANDARD=14 \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! cmake --build "$scratch/build14" >"$scratch/build14.log" 2>&1; then
  echo "a project that sets C++14 does not build against the package:" >&2
  grep -m 5 -E 'error' "$scratch/build14.log" >&2 || tail -n 20 "$scratch/build14.log" >&2
  exit 1
fi
(cd "$scratch" && "$scratch/build14/consumer" >/dev/null)
echo "CMake, a C++14 project: the package's target raised it to C++17; built and ran"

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
