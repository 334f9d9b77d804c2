// The node layout shared by the density interpolants (an internal header of
// population/).
#pragma once

#include <string>
#include <vector>

#include "population/pcurve_build_method.h"

// X_0 = the first row's start, X_{j+1} = the end of row j, Num_0 = 0 and
// Num_{j+1} = Num_j + Number_j. With separateOpenRow an open last row
// (end +infinity) becomes the open interval and gives no node; otherwise
// every row's end is a node, an infinite one included.
struct DensityNodes {
    std::vector<double> x;
    std::vector<double> num;
    OpenTail tail;  // the open row's age and number; its density and rate not yet set
};

DensityNodes MakeDensityNodes(const PCurveData& data, bool separateOpenRow);

// The nodes of the interpolants with a tail (separate open row), from a
// record CheckPCurveData accepts: "Empty pcurve" for no rows, "Only one point in
// PCurveData" for fewer than two nodes.
bool MakeTailedNodes(const PCurveData& data, DensityNodes& nodes, std::string& err);
