#!/usr/bin/env bash
# Cross-builds the add-in and the host for 32-bit Windows (ombry.xll,
# ombry.exe and the stand-in XLCALL32.DLL in build/windows/bin), then
# computes every example workbook, and the list of registered functions,
# with ombry.exe under Wine and with the native ombry, and fails on any
# difference in standard error or exit status, and on any difference in the
# printed sheet but one in the last digits of numbers (see below).
# Installs the cross-compiler and Wine first when they are missing (as root).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native="$here/build/release"
windows="$here/build/windows"
jobs=$(nproc)

install_tools() {
  local missing=()
  command -v i686-w64-mingw32-g++ >/dev/null && command -v i686-w64-mingw32-dlltool >/dev/null ||
    missing+=(g++-mingw-w64-i686)
  dpkg -s wine >/dev/null 2>&1 || missing+=(wine)
  dpkg -s wine32:i386 >/dev/null 2>&1 || missing+=(wine32)
  [ ${#missing[@]} -eq 0 ] && return
  # wine32 is an i386 package.
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends wine wine32 g++-mingw-w64-i686
}

# libsvm for the Windows build. Debian has no mingw package of it, so the
# upstream source tarball of the release that libsvm-dev was built from (the
# Linux build's libsvm) is fetched through apt's source index, which checks
# its hash against the signed index. The source list, the lists and the cache
# are the build folder's own, made from the machine's deb lines: the machine's
# apt configuration is not touched. Fetched once; sets libsvm_source to the
# unpacked folder holding svm.cpp and svm.h. No tarball, no Windows build.
fetch_libsvm() {
  local apt="$windows/libsvm" version upstream tarball
  version=$(dpkg-query -W -f='${source:Version}' libsvm-dev)
  upstream=${version%-*}
  upstream=${upstream#*:}
  libsvm_source="$apt/libsvm-$upstream"
  [ -f "$libsvm_source/svm.cpp" ] && return
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/source"
  tarball=$(ls "$apt/source/libsvm_$upstream.orig.tar."* 2>/dev/null | head -1 || true)
  if [ -z "$tarball" ]; then
    apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
      awk '$1 == "deb" { print "deb-src", $2, $3, $4 }' | sort -u >"$apt/sources.list"
    local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
    if ! [ -s "$apt/sources.list" ] ||
      ! apt-get "${options[@]}" update >"$apt/fetch.log" 2>&1 ||
      ! (cd "$apt/source" && apt-get "${options[@]}" source --download-only --tar-only "libsvm=$version") \
        >>"$apt/fetch.log" 2>&1; then
      cat "$apt/fetch.log" >&2 || true
      echo "windows.sh: could not fetch the source of libsvm $version through apt's source index" \
        "(source list $apt/sources.list); the Windows add-in is not built without libsvm." >&2
      exit 1
    fi
    tarball=$(ls "$apt/source/libsvm_$upstream.orig.tar."*)
  fi
  rm -rf "$libsvm_source" "$libsvm_source.partial"
  mkdir -p "$libsvm_source.partial"
  tar -xf "$tarball" -C "$libsvm_source.partial" --strip-components=1
  mv "$libsvm_source.partial" "$libsvm_source"
}

build() {
  "$here/scripts/install-deps.sh"
  cmake -S "$here" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$native" -j"$jobs" --target ombry addin
  fetch_libsvm
  cmake -S "$here" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DOMBRY_TESTS=OFF -DOMBRY_BENCH=OFF \
    -DOMBRY_LIBSVM_SOURCE="$libsvm_source" >/dev/null
  cmake --build "$windows" -j"$jobs" --target ombry addin
}

# A Wine prefix of the build's own, made before the first run so that its
# set-up messages stay out of the compared output. No Mono or Gecko: the
# programs need neither, and there is no network to fetch them.
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
start_wine() {
  wineboot --init >/dev/null 2>&1
  wineserver --wait
}

scratch=$(mktemp -d)
trap 'wineserver --kill >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT

# Two printed sheets that differ only in the last digits of numbers: the same
# lines and fields, every differing field a number on both sides, agreeing to
# 1e-12 relative (absolute below 1). The two platforms' math libraries round exp, log, pow and
# expm1 differently in the last bit for some arguments (a one-unit difference
# in the last place, for about 1 in 1000 calls of exp and 1 in 5 of expm1);
# carried through a computation and printed with 15 significant digits, that
# can show in the 14th or 15th digit. A book whose numbers come out of an
# iterative fit (the optimiser stops at its own tolerance, so a last-bit
# difference can move the point where it stops) names a looser bound in
# examples/NAME.platform-tolerance. Prints the largest relative difference.
same_but_last_digits() {
  awk -F'\t' -v other="$2" -v tolerance="$3" '
    function number(x) { return x ~ /^-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
    BEGIN { worst = 0 }
    {
      if ((getline line < other) <= 0) exit 1
      n = split(line, f, "\t")
      if (n != NF) exit 1
      for (i = 1; i <= NF; i++) {
        if ($i == f[i]) continue
        if (!number($i) || !number(f[i])) exit 1
        a = $i + 0; b = f[i] + 0
        d = a > b ? a - b : b - a
        m = (a < 0 ? -a : a) > (b < 0 ? -b : b) ? (a < 0 ? -a : a) : (b < 0 ? -b : b)
        if (m < 1) m = 1  # near zero (residuals, differences) the bound is absolute
        if (d > tolerance * m) exit 1
        if (d / m > worst) worst = d / m
      }
    }
    END { if ((getline line < other) > 0) exit 1; printf "%.1e\n", worst }' "$1"
}

passed=0
failed=0
# Runs ombry with the given arguments natively and under Wine, each in a fresh
# folder of its own (books may save and load files), and compares: standard
# error and the exit status exactly, the printed sheet byte for byte or, failing
# that, up to the last digits of its numbers.
compare() {
  local name=$1; shift
  local n="$scratch/$name/native" w="$scratch/$name/windows" rcN=0 rcW=0 worst tolerance=1e-12
  local bound="$here/examples/${name%.tsv}.platform-tolerance"
  [ -f "$bound" ] && tolerance=$(cat "$bound")
  mkdir -p "$n" "$w"
  (cd "$n" && "$native/bin/ombry" "$@" >out 2>err) || rcN=$?
  (cd "$w" && wine "$windows/bin/ombry.exe" "$@" >out 2>err) || rcW=$?
  if [ "$rcN" -eq "$rcW" ] && cmp -s "$n/err" "$w/err"; then
    if cmp -s "$n/out" "$w/out"; then
      echo "same bytes: $name (exit status $rcN)"
      passed=$((passed + 1))
      return
    fi
    if worst=$(same_but_last_digits "$n/out" "$w/out" "$tolerance"); then
      echo "same but the last digits: $name (exit status $rcN; largest relative difference $worst)"
      passed=$((passed + 1))
      return
    fi
  fi
  echo "DIFFERENT: $name: exit status $rcN natively, $rcW under Wine"
  diff "$n/out" "$w/out" | head -20 || true
  diff "$n/err" "$w/err" | head -20 || true
  failed=$((failed + 1))
}

install_tools
build
start_wine
compare functions --functions
for book in "$here"/examples/*.tsv; do
  compare "$(basename "$book")" "$book"
done
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
