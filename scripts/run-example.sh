#!/usr/bin/env bash
# Builds the add-in and the host program, then computes the example workbooks.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/release" -j"$(nproc)" --target ombry addin
# Books that save files write them into a scratch folder, not the sources.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
for book in "$here"/examples/*.tsv; do
  echo "== $(basename "$book")"
  "$here/build/release/bin/ombry" "$book"
done
