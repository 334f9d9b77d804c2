/*
 * Fits a calibrated spline to the prepared rows, takes its births in each single year from 12 to
 * 55, scales them to the observed total and passes them to BuildHybrid as single-year rows.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "fertility/calibrated_spline_fert.h"
#include "fertility/step_fert.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<HFCFertBuildMethod>("HFC");

// The single years 12 .. 54 of the curve.
constexpr int kFirstYear = 12;
constexpr int kYears = 43;

}  // namespace

bool HFCFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    ReadCSExtraInfo(GetExtraInfo(), m_W, m_CSDataName);

    FertData d;
    CalibratedSplineFertBuildMethod shape;
    if (!PrepareBuildRows(data, d, "Empty fertility curve", err) || !shape.SetW(m_W, err)) return false;
    shape.SetCSDataName(m_CSDataName);
    if (!shape.BuildFromFR(d, err)) return false;

    std::vector<double> years(kYears, 0.0);
    double sum = 0.0;
    for (int i = 0; i < kYears; ++i) {
        double f = 0.0, below = 0.0, above = 0.0;
        if (!shape.GetFR(kFirstYear + i, f, below, err) || !shape.GetFR(kFirstYear + i + 1, f, above, err)) {
            return false;
        }
        // A falling cumulative curve would give a negative rate, so such a year counts as 0; the
        // scaling below then absorbs the births this adds.
        years[i] = std::max(above - below, 0.0);
        sum += years[i];
    }
    // The births of the observed step function.
    ConstantFertBuildMethod steps;
    // F at infinity is the step function's whole total.
    double f = 0.0, total = 0.0;
    if (!steps.BuildFromFR(d, err) || !steps.GetFR(std::numeric_limits<double>::infinity(), f, total, err)) {
        return false;
    }
    // With a sum of 1.6 and a total of 1.8 each year is multiplied by 1.125. A zero sum can't be
    // scaled, so it passes only when the total is zero too.
    if (sum > 0.0) {
        for (double& g : years) g *= total / sum;
    } else if (total != 0.0) {
        err = "HFC: calibrated curve is zero on ages 12 to 55";
        return false;
    }

    return BuildHybrid(SingleYearFertRows(kFirstYear, years), err);
}
