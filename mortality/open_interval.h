// Age intervals of the mortality tables. The solvers of an open tail are in
// numeric/open_tail.h.
#pragma once

#include <vector>

// Age intervals [x[i], xend[i]) that follow one another without gaps:
// xend[i] == x[i+1] exactly. Vectors of different sizes are not contiguous;
// empty and single intervals are. The first start age is not tested.
bool IsContiguous(const std::vector<double>& x, const std::vector<double>& xend);
