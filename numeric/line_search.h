// Minimisation along a line: downhill bracketing of a minimum, golden-section
// search and Brent's method within a bracket. Every search is bounded. The
// function minimised may fail; the search then stops and passes its message
// on unchanged.
#pragma once

#include <functional>
#include <string>

// f(x): writes the value and returns true, or returns false with its message.
// A value may be NaN (undefined there): every comparison with it is false.
using LineFunction = std::function<bool(double x, double& value, std::string& error)>;

// The line function of a function that cannot fail.
LineFunction NeverFails(std::function<double(double)> f);

// The golden ratio by which bracketing magnifies its steps, and the two parts
// (0.618..., 0.381...) into which golden-section search divides an interval.
inline constexpr double kGoldenRatio = 1.618034;
inline constexpr double kGoldenLarge = 0.61803399;
inline constexpr double kGoldenSmall = 0.38196601;

// Three abscissae and their values. A closed bracket has b between a and c
// with fb <= fa and fb <= fc (a and c in either order).
struct LineBracket {
    double a = 0.0, b = 0.0, c = 0.0;
    double fa = 0.0, fb = 0.0, fc = 0.0;
};

// How a bracketing ended: closed (fc no longer below fb, or NaN), at the
// cap on extension passes, or at a pass that began with c not finite (the
// function falls for ever along the line).
enum class BracketEnd { kClosed, kExtensionCap, kNotFinite };

// Extends downhill from a and b (bracket.a, .b, .fa, .fb set, b the lower):
// c = b + 1.618034 (b - a), then, while fc < fb, parabolic steps through a,
// b, c (1e-20 the least absolute denominator, at most 100 times the last
// interval beyond c) and golden magnifications. At most maxExtensions
// passes. Fails only where f fails; end tells how the bracketing ended.
bool ExtendBracket(const LineFunction& f, int maxExtensions, LineBracket& bracket,
                   BracketEnd& end, std::string& error);

// Downhill bracketing from a towards b: both are evaluated, swapped when fb >
// fa, and the bracket is extended as ExtendBracket does.
bool BracketMinimum(const LineFunction& f, double a, double b, int maxExtensions,
                    LineBracket& bracket, BracketEnd& end, std::string& error);

struct LineMinimum {
    double x = 0.0;
    double value = 0.0;
};

// Golden-section search from the triple a, b, c (b between a and c), while
// |x3 - x0| > tol (|x1| + |x2|) and for at most maxSteps steps (at the cap
// the better inner point is the best met so far). The minimum is the better
// of the two inner points, x2 on a tie. A NaN value compares as not greater,
// so the interval then shrinks towards a.
bool GoldenSearch(const LineFunction& f, double a, double b, double c, double tol,
                  int maxSteps, LineMinimum& minimum, std::string& error);

// GoldenSearch from a, the midpoint of a and b, and b.
bool SearchInterval(const LineFunction& f, double a, double b, double tol, int maxSteps,
                    LineMinimum& minimum, std::string& error);

// Brent's method (parabolic steps with golden-section fallback) within the
// bracket (a, b, c) to the fractional tolerance tol. At most 100 iterations:
// then it fails with "Too many iterations in brent", minimum holding the
// point reached.
bool BrentMinimum(const LineFunction& f, double a, double b, double c, double tol,
                  LineMinimum& minimum, std::string& error);
