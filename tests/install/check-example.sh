#!/usr/bin/env bash
# The C++ example is written once, as tests/install/consumer/main.cpp, which
# the install test builds and runs. Checks that the README's "From C++"
# example is that file, and that every code line of the tour at the top of
# RegularExpression.h is one of its lines, so neither can drift from what
# compiles.
set -euo pipefail
source_dir=$1
example="$source_dir/tests/install/consumer/main.cpp"
readme="$source_dir/README.md"
header="$source_dir/component/include/RegexComponent/RegularExpression.h"

# The first ```cpp block after the "## From C++" heading.
readme_example=$(awk '/^## From C\+\+/ { section = 1 }
                      section && /^```cpp$/ { inside = 1; next }
                      inside && /^```$/ { exit }
                      inside { print }' "$readme")
if [ -z "$readme_example" ]; then
  echo "README.md has no \`\`\`cpp block under \"## From C++\"" >&2
  exit 1
fi
if ! diff -u "$example" <(printf '%s\n' "$readme_example") >&2; then
  echo "README.md's From C++ example differs from tests/install/consumer/main.cpp (above)" >&2
  exit 1
fi

# Tour code lines are comment lines indented by three spaces; inside main()
# the example indents by two.
missing=0
while IFS= read -r line; do
  if ! grep -Fxq -- "  $line" "$example"; then
    echo "tour line not in the example: $line" >&2
    missing=1
  fi
done < <(sed -n 's|^//   ||p' "$header")
if [ "$(sed -n 's|^//   ||p' "$header" | wc -l)" -lt 10 ]; then
  echo "RegularExpression.h has lost its tour" >&2
  exit 1
fi
exit $missing
