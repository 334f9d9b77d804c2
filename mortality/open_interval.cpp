/*
 * Checks that age intervals adjoin exactly; i + 1 < size() keeps empty vectors from wrapping.
 */
#include "mortality/open_interval.h"

bool IsContiguous(const std::vector<double>& x, const std::vector<double>& xend) {
    if (x.size() != xend.size()) return false;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        if (xend[i] != x[i + 1]) return false;
    }
    return true;
}
