/*
 * Replaces a curve's one-year values from a starting age on with smoothed ones. SmoothLogValues
 * runs the steps in order: read the values off the curve's S and Y, take logarithms, fit them,
 * overwrite the later ages with exp of the prediction, and rebuild the same curve object. The
 * curve is read in full before the rebuild replaces it, and a step that fails ends the run with
 * its own message in err.
 */
#include "mortality/one_year_smoothing.h"

#include <algorithm>
#include <cmath>

#include "store/numbers.h"

namespace one_year_smoothing {

std::vector<double> Ages() {
    std::vector<double> ages(kAgeCount);
    for (int a = 0; a < kAgeCount; ++a) ages[a] = a;
    return ages;
}

bool ReadOneYearValues(const MortBuildMethod& curve, OneYearKind kind, std::vector<double>& v, std::string& err,
                       const char* zeroYearsMessage) {
    v.assign(kAgeCount, 0.0);
    double s0 = 0.0, y0 = 0.0;
    if (!curve.SF(0.0, s0, y0, err)) return false;
    for (int a = 0; a < kAgeCount; ++a) {
        double s1 = 0.0, y1 = 0.0;
        if (!curve.SF(a + 1.0, s1, y1, err)) return false;
        // Tested before s0 serves as a divisor below. If S reaches 0 at age 90, the value of age
        // 89 is still formed and age 90 fails here.
        if (s0 == 0.0) {
            err = zeroYearsMessage;
            return false;
        }
        const double years = y1 - y0;
        // A year with l falling from s0 to s1 lives between s1 and s0 years;
        // well outside that range the difference of Y did not resolve the year.
        const double slack = 1e-6 * s0;
        // With s0 = 1 and s1 = 0.98, a difference of 0.99 years is accepted and gives 0.02 / 0.99
        // = 0.0202; a difference of 1.3 is rejected and -ln(0.98) = 0.0202 is used. A NaN
        // difference fails these comparisons too and takes the logarithm.
        const bool resolved = years > 1e-12 * y1 && years >= s1 - slack && years <= s0 + slack;
        const double rate = resolved ? (s0 - s1) / years : -std::log(s1 / s0);
        v[a] = kind == OneYearKind::Rate ? rate : (s0 - s1) / s0;
        // The end of this year is the start of the next, so each later age costs one SF call.
        s0 = s1;
        y0 = y1;
    }
    return true;
}

bool LogOneYearValues(const std::vector<double>& v, OneYearKind kind, const std::string& method,
                      std::vector<double>& y, std::string& err) {
    y.assign(v.size(), 0.0);
    for (std::size_t a = 0; a < v.size(); ++a) {
        if (!(v[a] > 0.0) || !std::isfinite(v[a])) {
            err = "Err: " + method + ": one-year death " +
                  (kind == OneYearKind::Rate ? "rate " : "probability ") + FormatNumber(v[a]) + " at age " +
                  FormatNumber(static_cast<double>(a)) + " has no logarithm; it must be positive and finite.";
            return false;
        }
        y[a] = std::log(v[a]);
    }
    return true;
}

// Capping before the cast also keeps a huge minAge within int: 72 gives 60, 15 stays 15.
int SmoothingStartAge(double minAge) { return static_cast<int>(std::min(std::trunc(minAge), kMaxStartAge)); }

MortData OneYearRecord(const std::vector<double>& values) {
    MortData record;
    record.n = static_cast<std::uint32_t>(values.size());
    for (std::size_t a = 0; a < values.size(); ++a) {
        record.x.push_back(static_cast<double>(a));
        record.xend.push_back(a + 1.0);
        record.use.push_back(1.0);
    }
    record.value = values;
    return record;
}

bool RebuildFromOneYear(HybridForceMortBuildMethod& curve, OneYearKind kind, const MortData& record,
                        std::string& err) {
    return kind == OneYearKind::Rate ? curve.BuildFromDR(record, err) : curve.BuildFromDP(record, -1.0, err);
}

bool SmoothLogValues(HybridForceMortBuildMethod& curve, OneYearKind kind, const std::string& method, double minAge,
                     const LogFit& fit, const LogPrediction& predict, std::string& err) {
    std::vector<double> v, y;
    if (!ReadOneYearValues(curve, kind, v, err) || !LogOneYearValues(v, kind, method, y, err) ||
        !fit(Ages(), y, err)) {
        return false;
    }
    // The fit saw all ages, but only these are replaced: a start of 30 leaves v[0] to v[29] raw.
    for (int a = SmoothingStartAge(minAge); a < kAgeCount; ++a) {
        double logValue = 0.0;
        if (!predict(a, logValue, err)) return false;
        v[a] = std::exp(logValue);
    }
    return RebuildFromOneYear(curve, kind, OneYearRecord(v), err);
}

ExtraInfoSetter MinAgeSetter(double& minAge) {
    return WholeNumber(minAge, {AtLeast(0.0, "MinAge < 0")}, ValueNotANumber("MinAge"));
}

}  // namespace one_year_smoothing
