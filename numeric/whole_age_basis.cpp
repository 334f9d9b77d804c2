/*
 * Tabulates B-splines at whole ages with their difference penalty, working in a local result so
 * that a failure at any step leaves the caller's basis alone.
 */
#include "numeric/whole_age_basis.h"

#include <utility>

#include "numeric/bspline.h"
#include "numeric/difference_penalty.h"

bool BuildWholeAgeBasis(const std::vector<double>& breakpoints, int degree, int penaltyOrder, int maxAge,
                        WholeAgeBasis& basis, std::string& err) {
    BSplines splines(degree);
    if (!splines.SetKnots(breakpoints, err)) return false;
    const int k = splines.GetCount();
    // Checked before the differences are formed, whose work grows with the
    // square of the order.
    const int rows = k - penaltyOrder;
    // Three functions with order 3 give 0 rows and are refused; order 2 leaves one.
    if (rows <= 0) {
        err = "Difference order exceeds BSpline basis number";
        return false;
    }
    WholeAgeBasis result;
    result.breakpoints = breakpoints;
    // Both end ages count, so maxAge 4 needs five rows.
    result.rows.assign(maxAge + 1, std::vector<double>(k, 0.0));
    for (int a = 0; a <= maxAge; ++a)
        if (!splines.Evaluate(a, result.rows[a], err)) return false;
    result.penalty = DifferencePenalty(k, penaltyOrder);
    basis = std::move(result);
    return true;
}
