// One-dimensional interpolation on grids held as vectors of double, cubic
// splines, and two-dimensional interpolation in a labelled matrix.
//
// Grids are ascending unless a routine says otherwise (only the two locators
// also accept descending grids); values are vectors of the grid's length.
// Routines that can fail return false and write an "Err: ..."-style message
// into the caller's string; their outputs are written only on success.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "store/property_value.h"

// -1 when x < 0, 0 when x == 0 (either zero), +1 otherwise, NaN included.
double Sign(double x);

// Interval index j of x in grid: grid[j] <= x < grid[j+1] on an ascending grid
// (the mirror on a descending one); -1 below the grid, n-1 above it. x equal
// to the first point gives 0, equal to the last n-2 (n = 1: 0). An empty grid
// gives -1. Inline for an ascending grid and an age that is a number;
// LocateIndexByBisection answers the rest.
void LocateIndexByBisection(const std::vector<double>& grid, double x, int& j);
inline void LocateIndex(const std::vector<double>& grid, double x, int& j) {
    const std::size_t n = grid.size();
    // NaN compares false, so a NaN age or end point goes to the bisection.
    if (n == 0 || !(grid[0] <= grid[n - 1]) || std::isnan(x)) {
        LocateIndexByBisection(grid, x, j);
        return;
    }
    // The last node at or below x; the library's search branches where the
    // bisection's dependent selections would not, which is faster when
    // queries move steadily along the grid (a column of ages).
    const int jl = static_cast<int>(std::upper_bound(grid.begin(), grid.end(), x) - grid.begin()) - 1;
    if (x == grid[0]) {
        j = 0;
    } else if (x == grid[n - 1]) {
        j = static_cast<int>(n) - 2;
    } else {
        j = jl;
    }
}
// The same index, searched outward from the guess held in j (any value is
// accepted; out of range starts a plain bisection). Cheap when successive
// points are close. A guess of n-1 with x at or above the last point returns
// n-1 at once, also when x equals the last point. Inline for the common
// guess; HuntIndexFar hunts for the rest.
void HuntIndexFar(const std::vector<double>& grid, double x, int& j);
inline void HuntIndex(const std::vector<double>& grid, double x, int& j) {
    const int n = static_cast<int>(grid.size());
    // On an ascending grid, x in the guess's interval or the next one, away
    // from both end points (whose rules the hunt applies), needs no hunt.
    if (j >= 0 && j + 2 < n && grid[j] <= x && x < grid[j + 2] && grid[0] < x) {
        if (!(x < grid[j + 1])) ++j;
        return;
    }
    HuntIndexFar(grid, x, j);
}

// Neville's polynomial through all (xa, ya) evaluated at x; dy is the last
// correction, an estimate of the error (not written for a single point).
// Fails with "Error in routine polint" when two abscissae coincide.
bool polint(const std::vector<double>& xa, const std::vector<double>& ya, double x,
            double& y, double& dy, std::string& message);

// Second derivatives y2 of the interpolating cubic spline; n = y2.size(),
// already sized by the caller, at least 2 and no more than x and y hold.
// natural: zero second derivative at both ends; otherwise the first
// derivatives yp1 and ypn are imposed at the ends. Input outside that domain
// leaves y2 all zero.
void SplineDerivs(const std::vector<double>& x, const std::vector<double>& y,
                  std::vector<double>& y2, bool natural, double yp1, double ypn);
// Second derivatives of the spline whose third derivative is a on the first
// interval and b on the last: y2[0] = y2[1] - a*h0, y2[n-1] = y2[n-2] +
// b*h(n-2). n = x.size() >= 3; y2 is resized to n (all zero for n < 3).
void SplineDerivsEndTerms(const std::vector<double>& x, const std::vector<double>& y,
                          std::vector<double>& y2, double a, double b);
// Not-a-knot spline: third derivative continuous at x1 and x(n-2). Fewer than
// four points give the natural spline. y2 is resized to x.size().
void SplineDerivsNotAKnot(const std::vector<double>& x, const std::vector<double>& y,
                          std::vector<double>& y2);
// Cubic spline value at x from the second derivatives y2a; outside the grid
// the end cubic is extended. Fails with "Bad xa input to routine splint" on
// a zero-width interval, fewer than two points or vectors of unequal length.
bool splint(const std::vector<double>& xa, const std::vector<double>& ya,
            const std::vector<double>& y2a, double x, double& y, std::string& message);
// The same value with the interval search started from klo (in: a guess,
// such as the interval of the previous point; out: the interval used, the
// one the bisection finds): ascending points cost a comparison or two and
// no allocation. Any guess is accepted; one that does not fit x, or the
// next interval, falls back to the bisection.
bool splint(const std::vector<double>& xa, const std::vector<double>& ya,
            const std::vector<double>& y2a, double x, double& y, int& klo, std::string& message);

// Vector interpolation: results[i] from targets[i] (results is resized to the
// targets). Targets in any order; in ascending order the search is cheapest.
// Step: values[j] on [x_j, x_(j+1)), values[0] below the grid; the last grid
// point itself takes values[n-2]. Empty grid: "Empty range".
bool StepInterp(const std::vector<double>& grid, const std::vector<double>& values,
                const std::vector<double>& targets, std::vector<double>& results,
                std::string& message);
// Broken line, constant beyond both ends; fewer than two points: StepInterp.
bool LinearInterp(const std::vector<double>& grid, const std::vector<double>& values,
                  const std::vector<double>& targets, std::vector<double>& results,
                  std::string& message);
// Piecewise quadratic with continuous slope from x1 on: one parabola through
// the last three points, second derivatives fitted backwards, and a straight
// first interval. Fewer than three points: LinearInterp.
bool QuadraticInterp(const std::vector<double>& grid, const std::vector<double>& values,
                     const std::vector<double>& targets, std::vector<double>& results,
                     std::string& message);
// Natural cubic spline; fewer than two points: StepInterp.
bool CubicSplineInterp(const std::vector<double>& grid, const std::vector<double>& values,
                       const std::vector<double>& targets, std::vector<double>& results,
                       std::string& message);
// LinearInterp for one target.
bool LinearInterpAt(const std::vector<double>& grid, const std::vector<double>& values,
                    double target, double& result, std::string& message);

// Two-dimensional interpolation in matrix m: one row per point of yGrid, one
// value per point of xGrid in each row. Point (x, y).
// 1: the row of y's interval (the last row at or above the last y point),
//    linear in x.
bool InterpRowLinear(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                     const std::vector<std::vector<double>>& m, double x, double y,
                     double& result, std::string& message);
// 2: the column of x's interval (the last at or above the last x point),
//    linear in y.
bool InterpColumnLinear(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                        const std::vector<std::vector<double>>& m, double x, double y,
                        double& result, std::string& message);
// 3: the mean of methods 1 and 2.
bool InterpAverage(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                   const std::vector<std::vector<double>>& m, double x, double y,
                   double& result, std::string& message);
// 5: bilinear on the enclosing cell, extended linearly outside the grid; a
// grid of one point in either direction falls back to method 3.
bool InterpBilinear(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
                    const std::vector<std::vector<double>>& m, double x, double y,
                    double& result, std::string& message);
// Dispatch by method code 1, 2, 3 or 5; any other code fails with
// "Unsupported InterpMethod".
bool Interp2D(const std::vector<double>& xGrid, const std::vector<double>& yGrid,
              const std::vector<std::vector<double>>& m, double x, double y, int method,
              double& result, std::string& message);
// Interp2D on worksheet ranges: xRange labels the columns, yRange the rows,
// matrix holds one vector per row.
bool InterpMatrixValue(const PropertyVector& xRange, const PropertyVector& yRange,
                       const PropertyMatrix& matrix, double x, double y, int method,
                       double& result, std::string& message);
