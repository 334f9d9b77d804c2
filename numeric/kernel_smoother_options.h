// What the kernel-regression build methods of the fertility and migration
// models share: the extra-info keys that configure their local polynomial
// smoother, and the order in which they set it up and query it.
//
//   KernelSmootherOptions options;  // the method's defaults
//   ExtraInfoReader reader;
//   AddKernelSmootherKeys(reader, options);
//   reader.Key("MODELTYPE", ...);    // a method's own keys after the shared ones
//   if (!reader.Read(m_ExtraInfo, err)) return false;
//   std::vector<double> smoothed;
//   if (!KernelSmooth(options, x, y, x, smoothed, err)) return false;
//
// Every value is a KEY=value text. The keys, tested in this order:
//   MAXAGE     whole number >= 0: rows starting above it are left out
//   MINAGE     whole number >= 0
//   DEGREE     whole number >= 0: degree of the local polynomial
//   KERNEL     a kernel name, as written (checked when the smoother starts)
//   BANDWIDTH  a number (a fixed bandwidth) or a selector name, as written
// Whole numbers are truncated toward zero before their check.
#pragma once

#include <string>
#include <vector>

#include "store/extra_info.h"

struct KernelSmootherOptions {
    int minAge = 0;   // years; what the method does with it is its own
    int maxAge = 90;  // years
    int degree = 3;
    std::string kernel = "GAUSSIAN";
    std::string bandwidth = "ROT";
};

// Adds the five keys to reader, with their messages: "Problem parsing value
// of MaxAge extra info element :" + value, "MaxAge < 0", the same for MinAge,
// "Problem parsing value of Degree extra info element :" + value and "Local
// polynomial degree less than zero: " + value. The reader keeps references
// to options.
void AddKernelSmootherKeys(ExtraInfoReader& reader, KernelSmootherOptions& options);

// The local polynomial smoother of options fitted to (x, y) and evaluated at
// each point of at, into values. The smoother's set-up runs SetDegree,
// SetKernel, SetBandwidthText, SetData in this order; the first failure ends
// the call with its message ("Degree must be non-negative", "Negative
// bandwidth", "Unknown Kernel: " + name, "Unknown BandwidthSelector: " + name,
// a selector's or the local fit's own). values is written only on success.
bool KernelSmooth(const KernelSmootherOptions& options, const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& at, std::vector<double>& values, std::string& err);
