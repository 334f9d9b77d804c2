/*
 * Turns doubles into message text and weights into shares; it keeps no state, and refusals come
 * back as false with the caller's message in err.
 */
#include "store/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "store/property_value.h"

bool AllFinite(std::span<const double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::string FormatNumber(double x) { return PropertyValue(x).ToString(); }

std::string FormatNumberApart(double x, double other) {
    std::string shown = FormatNumber(x);
    if (x == other || shown != FormatNumber(other)) return shown;
    // The shortest form that reads back as a double takes at most 24 characters, so this always
    // fits and the result needs no error check.
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, x);
    return std::string(text, result.ptr);
}

bool NormaliseShares(std::vector<double>& row, const char* negative, const char* zero, std::string& err) {
    double sum = 0.0;
    for (double v : row) {
        if (v < 0.0) {
            err = negative;
            return false;
        }
        sum += v;
    }
    if (sum == 0.0) {
        err = zero;
        return false;
    }
    // Max and max / 2 sum to infinity; scaled they are 1 and 0.5, sum 1.5, giving 2/3 and 1/3.
    if (std::isinf(sum) && AllFinite(row)) {
        // Finite entries near the largest double overflow their sum, and
        // every share would be 0: scale by the largest entry first.
        const double largest = *std::max_element(row.begin(), row.end());
        for (double& v : row) v /= largest;
        sum = 0.0;
        for (double v : row) sum += v;
    }
    for (double& v : row) v /= sum;
    return true;
}
