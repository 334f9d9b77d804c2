// Calibration data of the calibrated-spline methods: a "RESULTS" object whose
// "ResultsType" is exactly "CSDATA", found by name in the ObjectPool and else
// in the data directory (FindResultsObject), that fixes the single-year model
// the methods fit:
//
//   body "BSplineDegree"            degree d > 0 of the B-splines (required)
//   body "BSplineNumLo", "...Mid", "...Hi"
//                                   knot settings, default d each: the first,
//                                   each interior and the last breakpoint is
//                                   repeated d + 1 - setting times in the knots
//                                   (0 <= Lo, Hi <= d; 1 <= Mid <= d)
//   "BSplineKnots", "COLUMN0000"    the breakpoints, ascending, at least two
//   "Age", "COLUMN0000"             the age grid 1, 2, ..., Omega (years)
//   "ShapeMatrix"                   the K x K penalty, one column per basis
//                                   function; its lower triangle is read and
//                                   mirrored
//
// where K, the number of basis functions, is the number of knots minus d + 1.
// The object is read afresh at every build, so a replaced object takes
// effect at the next one.
#pragma once

#include <string>
#include <vector>

#include "numeric/bspline.h"

struct CalibrationData {
    BSplines basis{3};
    std::vector<double> ages;                    // 1, 2, ..., omega
    double omega = 0.0;                          // the last grid age
    std::vector<std::vector<double>> shape;      // K x K, symmetric
    std::vector<std::vector<double>> gridBasis;  // row j: the basis at ages[j], for the year to ages[j] + 1
};

// Finds and reads the calibration data of that name (a name or a handle).
// data is written only on success. Messages: "Could not find results object
// " + name + " with ResultsType=CSDATA", "CSData has no BSplineDegree
// property", "BSplineDegree <= 0", "BSplineNumLo < 0", "BSplineNumLo >
// BSplineDegree" (and the same for Mid, with "<= 0", and Hi), "Could not read
// BSplineKnots vector in " + name, "No BSplines for this knot sequence and
// order", "Could not read Age vector in " + name, "Age vector has less than
// two elements", "Could not read ShapeMatrix in " + name, "Column " + c + "
// of ShapeMatrix does not have " + M + " rows"; and, for data the model
// cannot address, a text where a number belongs, fewer than two
// breakpoints, a grid that is not 1, 2, ..., Omega and a ShapeMatrix whose
// size is not K, an "Err: ..." message naming the value.
bool LoadCSData(const std::string& name, CalibrationData& data, std::string& err);
