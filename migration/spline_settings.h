// The settings of the penalised B-spline fits of migration schedules over the
// whole ages 0 .. MaxAge (PTOPALS and OLD_PTOPALS, the return-migration
// calibration, the P-spline smoothers of probabilities), read from KEY=value
// extra-info elements with one set of keys and messages:
//
//   MINAGE, MAXAGE   whole ages (truncated), at least 0, MaxAge at most 1000;
//                    both return the fit to automatic knots
//   KNOTSPACING      the spacing of automatic knots, above 0; also returns
//                    the fit to automatic knots
//   KNOTS=k0|k1|...  given breakpoints, not decreasing, the last from 0 to
//                    1000 (MaxAge becomes it, truncated), at most 10000
//   DEGREE           the B-spline degree, 0 .. 20
//   ORDER            the order of the difference penalty, above 0
//   PENALTY          the penalty weight, any number
// and, for the scoring fits, INFOTYPE (BIC or AIC) and MAXITS (the number of
// scoring steps, above 0; more than 1000 count as 1000).
//
// Elements apply in their order, so a MINAGE, MAXAGE or KNOTSPACING after a
// KNOTS returns to automatic knots, and a MAXAGE before a KNOTS is replaced by
// the last knot.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "numeric/whole_age_basis.h"
#include "store/extra_info.h"

struct SplineSettings {
    int minAge = 0;
    int maxAge = 90;
    double knotSpacing = 3.0;
    int degree = 1;
    std::vector<double> knots;  // the KNOTS list
    bool knotsGiven = false;    // the KNOTS list is in force
    int penaltyOrder = 1;
    double penalty = -1.0;  // the scoring fits choose a negative one by the criterion
    int infoType = 0;       // kCriterionBic or kCriterionAic (numeric/penalized_scoring.h)
    int maxIts = 5;
};

inline constexpr int kMaxSplineAge = 1000;
inline constexpr int kMaxSplineKnots = 10000;
// The most basis functions a migration smoother may carry: each fit solves
// systems of that size many times over.
inline constexpr int kMaxSplineBasis = 250;

// The setters behind the keys; value is the number already read.
bool SetSplineMinAge(SplineSettings& settings, double value, std::string& err);
bool SetSplineMaxAge(SplineSettings& settings, double value, std::string& err);
bool SetSplineKnots(SplineSettings& settings, const std::string& value, std::string& err);

// Adds MINAGE, MAXAGE, KNOTSPACING, KNOTS, DEGREE and ORDER.
ExtraInfoReader& AddKnotKeys(ExtraInfoReader& reader, SplineSettings& settings);
// Adds MAXITS.
ExtraInfoReader& AddMaxItsKey(ExtraInfoReader& reader, SplineSettings& settings);
// Adds the knot keys and PENALTY.
ExtraInfoReader& AddSplineKeys(ExtraInfoReader& reader, SplineSettings& settings);
// Adds INFOTYPE and MAXITS.
ExtraInfoReader& AddScoringKeys(ExtraInfoReader& reader, SplineSettings& settings);

// The breakpoints of a scoring fit: the KNOTS list, or MinAge + i spacing
// for i = 0 .. c - 1 followed by MaxAge, c = ceil((MaxAge - MinAge) /
// spacing) (the last gap may be shorter). Fewer than two (MinAge at or
// above MaxAge) fail with "BSplines: less than 2 knots".
bool ScoringBreakpoints(const SplineSettings& settings, std::vector<double>& breakpoints, std::string& err);
// The number of uniform knot intervals of the P-spline smoothers,
// trunc(span / spacing); below 1 fails with "BSplines: less than 2 knots".
bool UniformKnotCount(double span, double spacing, int& count, std::string& err);
// breakpoints knots of degree d carry breakpoints + d - 1 basis functions;
// more than kMaxSplineBasis fail with a message naming method.
bool CheckSplineBasisSize(const std::string& method, std::size_t breakpoints, int degree, std::string& err);
