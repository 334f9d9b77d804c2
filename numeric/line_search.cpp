/*
 * Finds minima of functions of one variable. Bracketing walks downhill until a middle point is no
 * higher than its neighbours; golden section or Brent's method then narrows such an interval.
 * Function values travel with their points, so no point is evaluated twice without need. A false
 * from the function ends a search at once, with the function's own error text.
 */
#include "numeric/line_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "store/numbers.h"

namespace {

constexpr double kParabolicLimit = 100.0;  // largest parabolic step, in last intervals
constexpr double kTiny = 1e-20;            // least absolute denominator of the parabola

constexpr int kBrentMaxIterations = 100;
// Brent's golden fraction, rounded to six digits as the fits that use it
// were tuned with; distinct from kGoldenSmall on purpose.
constexpr double kBrentGolden = 0.381966;
// Keeps the tolerance in BrentMinimum above zero when x is 0.
constexpr double kZeps = 2.220446049250313e-19;

}  // namespace

// Wraps a plain function as a LineFunction that always reports success and leaves the error string
// alone.
LineFunction NeverFails(std::function<double(double)> f) {
    return [f = std::move(f)](double x, double& value, std::string&) {
        value = f(x);
        return true;
    };
}

// Expects a, b, fa and fb to be filled with fb <= fa; c and fc are computed here. The bracket may
// run in either direction. A true return means only that no evaluation failed, so the caller must
// read end to learn whether the bracket closed.
bool ExtendBracket(const LineFunction& f, int maxExtensions, LineBracket& br, BracketEnd& end,
                   std::string& error) {
    double& a = br.a;
    double& b = br.b;
    double& c = br.c;
    double& fa = br.fa;
    double& fb = br.fb;
    double& fc = br.fc;
    end = BracketEnd::kClosed;
    c = b + kGoldenRatio * (b - a);
    if (!f(c, fc, error)) return false;
    for (int pass = 0; fc < fb; ++pass) {
        // With maxExtensions = 0 only the first c is tried.
        if (pass == maxExtensions) {
            end = BracketEnd::kExtensionCap;
            return true;
        }
        if (!std::isfinite(c)) {
            end = BracketEnd::kNotFinite;
            return true;
        }
        // The vertex of the parabola through a, b and c. For (x - 3)^2 with a = 0 and b = 1, c is
        // about 2.618, r = 3.854 and q = 8.090, which puts u at 3. The floor on the denominator
        // avoids a division by zero when the three points lie on a line.
        const double r = (b - a) * (fb - fc);
        const double q = (b - c) * (fb - fa);
        const double s = WithSignOf(std::max(std::abs(q - r), kTiny), q - r);
        double u = b - ((b - c) * q - (b - a) * r) / (2.0 * s);
        const double ulim = b + kParabolicLimit * (c - b);
        double fu = 0.0;
        // The product of differences is positive exactly when u lies strictly between b and c,
        // whichever way the bracket runs.
        if ((b - u) * (u - c) > 0.0) {  // parabolic u between b and c
            if (!f(u, fu, error)) return false;
            if (fu < fc) {  // minimum between b and c
                a = b;
                b = u;
                fa = fb;
                fb = fu;
                return true;
            }
            if (fu > fb) {  // minimum between a and u
                c = u;
                fc = fu;
                return true;
            }
            // The parabola gave no bracket, so fall back to a golden step beyond c.
            u = c + kGoldenRatio * (c - b);
            if (!f(u, fu, error)) return false;
        } else if ((c - u) * (u - ulim) > 0.0) {  // between c and its limit
            if (!f(u, fu, error)) return false;
            if (fu < fc) {
                // Still falling at u: move up one point here, so that with the shift at the end of
                // the loop the bracket advances by two. In the example above this leaves a =
                // 2.618, b = 3 and c = 3.618, which closes it.
                b = c;
                c = u;
                u = c + kGoldenRatio * (c - b);
                fb = fc;
                fc = fu;
                if (!f(u, fu, error)) return false;
            }
        } else if ((u - ulim) * (ulim - c) >= 0.0) {  // at or beyond the limit
            u = ulim;
            if (!f(u, fu, error)) return false;
        } else {
            u = c + kGoldenRatio * (c - b);
            if (!f(u, fu, error)) return false;
        }
        // Drop the oldest point; fb <= fa still holds, because the loop runs only while fc < fb.
        a = b;
        b = c;
        c = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
    return true;
}

bool BracketMinimum(const LineFunction& f, double a, double b, int maxExtensions,
                    LineBracket& bracket, BracketEnd& end, std::string& error) {
    bracket.a = a;
    bracket.b = b;
    if (!f(a, bracket.fa, error) || !f(b, bracket.fb, error)) return false;
    // After the swap a may be greater than b, so callers cannot rely on a < c.
    if (bracket.fb > bracket.fa) {  // go downhill from a to b
        std::swap(bracket.a, bracket.b);
        std::swap(bracket.fa, bracket.fb);
    }
    return ExtendBracket(f, maxExtensions, bracket, end, error);
}

bool GoldenSearch(const LineFunction& f, double a, double b, double c, double tol,
                  int maxSteps, LineMinimum& minimum, std::string& error) {
    double x0 = a, x1 = 0.0, x2 = 0.0, x3 = c;
    // The new point goes into the longer part, which keeps x0, x1, x2, x3 in order along the
    // interval.
    if (std::abs(c - b) > std::abs(b - a)) {
        x1 = b;
        x2 = b + kGoldenSmall * (c - b);
    } else {
        x1 = b - kGoldenSmall * (b - a);
        x2 = b;
    }
    double f1 = 0.0, f2 = 0.0;
    if (!f(x1, f1, error) || !f(x2, f2, error)) return false;
    // The width is judged relative to the size of the points. Running out of steps is not a
    // failure: the better inner point is still returned.
    for (int step = 0; step < maxSteps && std::abs(x3 - x0) > tol * (std::abs(x1) + std::abs(x2));
         ++step) {
        // The minimum lies beyond x1, so x0 moves up and one inner point is reused. On [0, 1] with
        // inner points 0.382 and 0.618, the new x2 is 0.764, and each step costs one evaluation.
        if (f1 > f2) {
            x0 = x1;
            x1 = x2;
            x2 = kGoldenLarge * x2 + kGoldenSmall * x3;
            f1 = f2;
            if (!f(x2, f2, error)) return false;
        } else {
            x3 = x2;
            x2 = x1;
            x1 = kGoldenLarge * x1 + kGoldenSmall * x0;
            f2 = f1;
            if (!f(x1, f1, error)) return false;
        }
    }
    minimum = f1 < f2 ? LineMinimum{x1, f1} : LineMinimum{x2, f2};
    return true;
}

bool SearchInterval(const LineFunction& f, double a, double b, double tol, int maxSteps,
                    LineMinimum& minimum, std::string& error) {
    // From the midpoint neither part is longer, so the first inner points on [0, 1] are 0.309 and
    // 0.5.
    return GoldenSearch(f, a, 0.5 * (a + b), b, tol, maxSteps, minimum, error);
}

bool BrentMinimum(const LineFunction& f, double ax, double bx, double cx, double tol,
                  LineMinimum& minimum, std::string& error) {
    double a = std::min(ax, cx);
    double b = std::max(ax, cx);
    // x is the best point so far, w the second best and v the previous w. All three start equal,
    // which the tests for w == x and v == w below allow for.
    double x = bx, w = bx, v = bx;
    double fx = 0.0;
    if (!f(x, fx, error)) return false;
    double fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int iteration = 0; iteration < kBrentMaxIterations; ++iteration) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::abs(x) + kZeps;
        const double tol2 = 2.0 * tol1;
        // Holds once both ends of the interval are within tol2 of x.
        if (std::abs(x - xm) <= tol2 - 0.5 * (b - a)) {
            minimum = {x, fx};
            return true;
        }
        bool golden = true;
        // e is the step before last. It starts at 0, so the first pass takes a golden section
        // step.
        if (std::abs(e) > tol1) {  // try a parabola through x, w, v
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::abs(q);
            const double etemp = e;
            e = d;
            // Accept the parabola only if its step is under half the step before last and lands
            // inside (a, b). When q is 0 the first comparison is true, so the division below is
            // not reached.
            if (!(std::abs(p) >= std::abs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
                golden = false;
                d = p / q;
                const double u = x + d;
                // Too close to an end: take the smallest step towards the middle instead.
                if (u - a < tol2 || b - u < tol2) d = WithSignOf(tol1, xm - x);
            }
        }
        if (golden) {
            // Step into the larger of the two parts.
            e = (x >= xm) ? a - x : b - x;
            d = kBrentGolden * e;
        }
        // Never evaluate closer than tol1 to x, where the values could hardly be told apart.
        const double u = std::abs(d) >= tol1 ? x + d : x + WithSignOf(tol1, d);
        double fu = 0.0;
        if (!f(u, fu, error)) return false;
        // A tie also moves x to u, and the old x becomes an end of the interval.
        if (fu <= fx) {
            (u >= x ? a : b) = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            (u < x ? a : b) = u;
            // Although no better than x, u may still replace w or v and so improve the next
            // parabola.
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    error = "Too many iterations in brent";
    // The best point is handed back even though the call reports failure.
    minimum = {x, fx};
    return false;
}
