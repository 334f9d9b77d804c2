#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail
# Keep this list and the README's "Packages" section in step.
packages=(
  g++ cmake make               # compiler and build
  googletest libgtest-dev libgmock-dev  # unit tests
  libbenchmark-dev             # benchmarks (bench/)
  libsvm-dev                   # support-vector regression
  libboost-dev                 # Boost.Math special functions
  libeigen3-dev                # Eigen: Levenberg-Marquardt least squares, small LU solves
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
