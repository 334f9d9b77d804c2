// What the PTOPALS methods of mortality and fertility share: their settings
// and the keys that set them, the exposures of the data rows, the release of
// the basis after a build, and the parameter table. Each method keeps its own breakpoints, standard, model rates and
// criterion.
//
// Extra info of both: 1st the exposures (a number above 0: that many persons
// in every row; other text: the handle of a PCURVE), 2nd the standard (a
// number above 0: a flat rate; other text: the handle of the standard
// object), then KEY=value elements MAXAGE, MINAGE (whole, at least 0; both
// return to automatic breakpoints), DEGREE (0 .. 20), ORDER (of the
// differences, with the method's own check), PENALTY (a number, negative:
// chosen; or a criterion name, which also sets the criterion), KNOTSPACING
// (above 0; returns to automatic breakpoints), KNOTS ("|"-separated
// breakpoints, MaxAge becoming the last, truncated), INFOTYPE (a criterion
// name, any case) and MAXITS (scoring steps, 1 .. 100).
#pragma once

#include <string>
#include <vector>

#include "numeric/whole_age_basis.h"
#include "store/extra_info.h"
#include "store/object.h"

// Bounds on the work of a build (each scoring step solves a K x K system):
// MaxAge at most 200, degree at most 20, at most 100 scoring steps.
inline constexpr int kPTopalsMaxFittedAge = 200;
inline constexpr int kPTopalsMaxDegree = 20;
inline constexpr int kPTopalsMaxIterations = 100;

// The defaults of MaxAge and MaxIts are the method's own.
struct PTopalsSettings {
    PTopalsSettings(int defaultMaxAge, int defaultMaxIts) : maxAge(defaultMaxAge), maxIts(defaultMaxIts) {}

    HandleOrNumberValue population{true, 3000.0, ""};
    HandleOrNumberValue standard{true, 1.0, ""};
    int minAge = 0;
    int maxAge;
    double knotSpacing = 2.0;
    int degree = 1;
    std::vector<double> knots;  // the KNOTS list
    bool knotsGiven = false;    // the KNOTS list is in force
    int order = 1;
    double penalty = -1.0;  // negative: chosen by the criterion
    int infoType = 0;       // the criterion's code (numeric/penalized_scoring.h)
    int maxIts;
};

// The criteria are those of numeric/penalized_scoring.h up to the method's
// highest code. INFOTYPE: "Unknown InfoType: " + text for another name.
bool SetPTopalsInfoType(const std::string& text, int highest, PTopalsSettings& settings, std::string& err);
// The elements into settings; order is the check of ORDER. The first failing
// element ends the reading; settings made by earlier elements stay.
bool ReadPTopalsExtraInfo(const std::vector<PropertyValue>& elements, int highest, const NumberCheck& order,
                          PTopalsSettings& settings, std::string& err);

// MaxAge from 0 to 200: "Err: PTOPALS: MaxAge N is above 200, the highest
// age it fits." or "MaxAge < 0".
bool CheckPTopalsMaxAge(int maxAge, std::string& err);

// The persons of each row [x_i, xend_i): the flat number, or the PCURVE's
// over the row (its message when that fails).
bool PTopalsExposures(const HandleOrNumberValue& population, const std::vector<double>& x,
                      const std::vector<double>& xend, std::vector<double>& exposure, std::string& err);

// The basis of a fit (BuildWholeAgeBasis) after a build: its breakpoints
// stay, its rows and penalty are released.
void ReleaseBasisRows(WholeAgeBasis& basis);

// "Penalty", "Order", "Degree" and, once a basis is built, its breakpoints
// as "Knots".
void PTopalsParametersTable(const PTopalsSettings& settings, const WholeAgeBasis& basis, PropertyTable& table);
