// Five-year age groups, the form in which the classical graduation methods
// work: AbridgeFiveYears turns any grouped numbers into consecutive five-year
// groups from age 0 plus an open remainder, and SplitFiveYears turns five-year
// groups back into single years by one of four osculatory multiplier sets.
//
// Group g holds the persons aged 5g to 5g + 5; single year i the persons aged
// i to i + 1.
#pragma once

#include <string>
#include <vector>

#include "population/density_interpolants.h"
#include "population/pcurve_build_method.h"

// The graduation methods lay out one value per year (or per five years) up
// to the start of the data's last row; a last row starting above this age is
// refused, so that one cell cannot ask for millions of years.
inline constexpr double kMaxGraduationAge = 1000.0;

// N(a), the persons below age a, of the step density of the data (the
// "CONSTANT_DENSITY" curve, an open last row spread up to age 110): the
// numbers the graduation methods read off their input.
class StepCumulative {
public:
    // The curve's message on failure.
    bool Build(const PCurveData& data, std::string& err);
    // N(a); a = +infinity gives the whole population.
    double operator()(double a) const;
    // The start age of the data's last row, once built.
    double LastStart() const { return m_LastStart; }
    // "Err: ..." naming the age unless LastStart() <= kMaxGraduationAge.
    bool CheckLastStart(std::string& err) const;
    // The whole spans of width years from age 0 to LastStart(); 0 for a
    // last row that starts below width (at -1e20 too), and after
    // CheckLastStart at most kMaxGraduationAge / width.
    int WholeSpans(double width) const;

private:
    ConstantDensityPCurveBuildMethod m_Curve;
    double m_LastStart = 0.0;
};

// Five-year groups 0-4, 5-9, ... up to the start of the last row rounded down
// to a multiple of five; openNumber = the persons above the last group,
// however grouped; total = the whole population. A group of nobody is kept;
// one with a negative number (or not a number) ends the groups. Fails with
// "Preprocessing Error: " + the step curve's message, "AbridgeFiveYears: max
// must be at least 5" (last row below 5) or "No positive 5-year intervals"
// (nobody aged 0-4).
bool AbridgeFiveYears(const PCurveData& data, std::vector<double>& fiveYear, double& openNumber,
                      double& total, std::string& err);

// The split methods of SplitFiveYears.
enum FiveYearSplit { kSpragueSplit = 0, kBeersSplit = 1, kKarupKingSplit = 2, kModBeersSplit = 3 };

// Single-year rows [i, i + 1) for the 5G values of the split, then the open
// row [5G, +infinity) with openNumber; every Use 1. A negative single year
// becomes 0 and its group's five values are scaled back to their sum before
// (the group's total, except under the smoothing modified Beers
// multipliers), so that the persons are kept; a group whose total is not
// positive gives five zeros. Fails with "Unknown method code:" + code, or the
// split's message.
bool SplitFiveYears(const std::vector<double>& fiveYear, double openNumber, PCurveData& singles,
                    std::string& err, int code);

// The raw splits, five values per group that sum to the group's total.
// Sprague's fifth-difference osculatory multipliers (exact for cubic
// densities), at least five groups: "Sprague: Must have at least five groups".
bool SplitSprague(const std::vector<double>& fiveYear, std::vector<double>& singleYear, std::string& err);
// Karup-King's third-difference multipliers, at least three groups:
// "Karup-King: Must have at least three groups".
bool SplitKarupKing(const std::vector<double>& fiveYear, std::vector<double>& singleYear, std::string& err);
