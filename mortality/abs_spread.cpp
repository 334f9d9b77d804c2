/*
 * Turns survival nodes into a curve whose force of mortality differs from a reference curve's by a
 * spread per data interval and an open spread. BuildFromSF reads the reference's handle, sets the
 * data's survival against the reference's over the same intervals, and passes the solved spreads
 * with the reference's one-year probabilities to spread::BuildCurve. DoSF then answers from the
 * curve this leaves in m_Curve.
 */
#include "mortality/abs_spread.h"

#include "mortality/measures.h"
#include "mortality/spread.h"
#include "store/extra_info.h"

namespace {

const bool kRegistered = RegisterMortBuildMethod<AbsSpreadMortBuildMethod>("ABS_SPREAD");

}  // namespace

bool AbsSpreadMortBuildMethod::SetExtraInfo(std::string& err) {
    return ExtraInfoReader().Position(Text(m_Reference)).Read(m_ExtraInfo, err);
}

bool AbsSpreadMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                           double openYears, std::string& err) {
    if (!SetExtraInfo(err)) return false;
    if (xend.empty()) {
        err = "Empty curve";
        return false;
    }
    // A NaN fails the comparison as well and becomes 0.
    const double open = openYears > 0.0 ? openYears : 0.0;
    const parametric_law::NodeIntervals data = parametric_law::LeadingIntervals(xend, sf);
    if (!spread::CheckIntervals("ABS_SPREAD", data, err)) return false;
    std::vector<double> survival(data.x.size());
    for (std::size_t w = 0; w < data.x.size(); ++w) {
        double q = 0.0;
        if (!DeathProb(m_Reference, data.x[w], data.n[w], q, err)) return false;
        // q covers the whole interval: 0.02 over the 5 years from age 40 leaves a reference
        // survival of 0.98.
        survival[w] = 1.0 - q;
    }
    std::vector<double> spreads;
    if (!spread::IntervalSpreads("ABS_SPREAD", data, survival, spreads, err)) return false;
    const spread::ReferenceQ reference = [this](int j, double& q, std::string& e) {
        return DeathProb(m_Reference, j, 1.0, q, e);
    };
    auto curve = std::make_unique<HybridForceMortBuildMethod>();
    double openSpread = 0.0;
    if (!spread::BuildCurve(data, spreads, spread::GridYears(data, open, 0.0), reference, open, *curve, openSpread,
                            err)) {
        return false;
    }
    m_Curve = std::move(curve);
    m_Spreads = std::move(spreads);
    m_OpenSpread = openSpread;
    return true;
}

// m_Curve is null until a build succeeds, so a query needs IsBuilt to hold first.
bool AbsSpreadMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Curve->SF(x, sf, cumYears, err);
}
