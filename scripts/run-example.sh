#!/usr/bin/env bash
# Builds the add-in and the host program, then computes the example workbooks.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/release" -j"$(nproc)" --target ombry addin
cd "$here/examples"
for book in *.tsv; do
  echo "== $book"
  "$here/build/release/bin/ombry" "$book"
done
