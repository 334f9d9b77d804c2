// The basis of the penalised fits of schedules over the whole ages
// 0 .. MaxAge: B-splines evaluated at each whole age, and the difference
// penalty D'D of their coefficients.
#pragma once

#include <string>
#include <vector>

struct WholeAgeBasis {
    std::vector<double> breakpoints;
    std::vector<std::vector<double>> rows;     // rows[a][j] = B_j(a)
    std::vector<std::vector<double>> penalty;  // D'D
    int Count() const { return static_cast<int>(penalty.size()); }
};

// The usual B-splines of the degree on the breakpoints (BSplines::SetKnots
// and its messages), at the ages 0 .. maxAge, with the penalty of the
// differences of the given order; "Difference order exceeds BSpline basis
// number" when the basis count is at most the order. basis is replaced only
// on success.
bool BuildWholeAgeBasis(const std::vector<double>& breakpoints, int degree, int penaltyOrder, int maxAge,
                        WholeAgeBasis& basis, std::string& err);
