// The node layout shared by the density interpolants (an internal header of
// population/).
#pragma once

#include <vector>

#include "population/pcurve_build_method.h"

// X_0 = the first row's start, X_{j+1} = the end of row j, Num_0 = 0 and
// Num_{j+1} = Num_j + Number_j. With separateOpenRow an open last row
// (end +infinity) becomes the open interval and gives no node; otherwise
// every row's end is a node, an infinite one included.
struct DensityNodes {
    std::vector<double> x;
    std::vector<double> num;
    bool open = false;
    double openAge = 0.0;     // start of the open row
    double openNumber = 0.0;  // persons in the open row
};

DensityNodes MakeDensityNodes(const PCurveData& data, bool separateOpenRow);

// The node count of the interpolants with a tail: "Empty pcurve" for no
// rows, "Only one point in PCurveData" for fewer than two nodes.
bool CheckTailedNodes(const PCurveData& data, const DensityNodes& nodes, std::string& err);
