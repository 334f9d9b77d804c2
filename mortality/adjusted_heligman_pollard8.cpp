/*
 * Fits an eight-parameter law of mortality to the data and solves spreads over it. FitLaw leaves
 * the law in m_Law; BuildFromSF computes the spreads on that law and stores the finished curve in
 * m_Built, from which DoSF and GetParametersTable answer. Both bootstraps run inside
 * m_FitOnce.During so that their survival builds share one law: DoBuildFromDR fits it to the rates
 * beforehand, while DoBuildFromDP leaves the fit to its first BuildFromSF.
 */
#include "mortality/adjusted_heligman_pollard8.h"

#include <cmath>

#include "mortality/spread.h"
#include "store/extra_info.h"
#include "store/numbers.h"

namespace {

constexpr const char* kMethod = "ADJUSTED_HELIGMAN_POLLARD8";
constexpr std::size_t kLeast = 8;
// The grid reaches this age at least.
constexpr double kLeastTop = 100.0;

const bool kRegistered = RegisterMortBuildMethod<AdjustedUNABRMortBuildMethod>(kMethod);

// The order must follow the letters, because GetParametersTable names the values by index: index 2
// is 'A' + 2 = "C".
std::vector<double> Values(const HeligmanPollard8Params& p) { return {p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H}; }

}  // namespace

// The parameters' keys are their letters; a model type is truncated and
// then checked by the law.
bool AdjustedUNABRMortBuildMethod::SetExtraInfo(const std::vector<PropertyValue>& elements,
                                                HeligmanPollard8Law& model, std::string& err) {
    ExtraInfoReader reader;
    for (int k = 0; k < 8; ++k) {
        // k is captured by value because the setters run in Read, after the loop has ended; model
        // is held by reference and receives the start values there.
        reader.Key(std::string(1, static_cast<char>('A' + k)),
                   Number([&model, k](double v, std::string& e) { return model.SetStart(k, v, e); }));
    }
    int type = 0;
    const ExtraInfoSetter whole = WholeNumber(type, {});
    reader.Key("MODELTYPE", {[whole, &type, &model](const ExtraInfoElement& element, std::string& e) {
                                 return whole.apply(element, e) && model.SetModelType(type, e);
                             },
                             true});
    return reader.NumbersBeforeKeys().Read(elements, err);
}

// The caller must have given the model its data. The extra info goes in first, since it sets the
// start values and model type that FitBest works from; m_Law changes only once the fit has
// succeeded.
bool AdjustedUNABRMortBuildMethod::FitLaw(HeligmanPollard8Law& model, std::string& err) {
    FittedLaw law;
    if (!SetExtraInfo(GetExtraInfo(), model, err) || !model.FitBest(law.p, err)) return false;
    ++m_Fits;
    law.modelType = model.ModelType();
    m_Law = law;
    return true;
}

bool AdjustedUNABRMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                               double openYears, std::string& err) {
    const parametric_law::NodeIntervals data = parametric_law::LeadingIntervals(xend, sf);
    if (data.x.size() < kLeast) {
        err = "Number of points less than 8";
        return false;
    }
    if (!spread::CheckIntervals(kMethod, data, err)) return false;
    HeligmanPollard8 model;
    if (!model.SetModelType(m_ModelType, err)) return false;
    // Within a build the law of its first fit stands.
    if (!m_FitOnce.Fitted() && (!model.SetData(data.x, data.n, data.q, err, openYears) || !FitLaw(model, err))) {
        return false;
    }
    const FittedLaw law = m_Law;
    // This model is new in each call and starts from m_ModelType, while the law may come from
    // another model object. With MODELTYPE=2 and a law fitted to the rates, it would otherwise
    // evaluate type 2 parameters as type 1.
    if (!model.SetModelType(law.modelType, err)) return false;
    std::vector<double> survival, spreads;
    for (std::size_t w = 0; w < data.x.size(); ++w) {
        survival.push_back(model.SurvivalBetween(law.p, data.x[w], data.x[w] + data.n[w]));
    }
    if (!spread::IntervalSpreads(kMethod, data, survival, spreads, err)) return false;
    const spread::ReferenceQ reference = [&](int j, double& q, std::string& e) {
        q = model.NodeQ(law.p, j);
        if (std::isnan(q)) {
            e = std::string("Err: ") + kMethod + ": the law gives no probability of dying at age " +
                std::to_string(j) + ".";
            return false;
        }
        return true;
    };
    HybridForceMortBuildMethod curve;
    double openSpread = 0.0;
    if (!spread::BuildCurve(data, spreads, spread::GridYears(data, openYears, kLeastTop), reference, openYears, curve,
                            openSpread, err)) {
        return false;
    }
    spreads.push_back(openSpread);
    // The nodes are kept as passed in, so "Xend" may hold more of them than there are data
    // intervals.
    m_Built = {law, xend, sf, std::move(spreads), std::move(curve)};
    // Marked only after success: a build that fitted the law but failed on its spreads leaves the
    // next one to fit again.
    m_FitOnce.MarkFitted();
    return true;
}

bool AdjustedUNABRMortBuildMethod::DoBuildFromDR(const MortData& data, std::string& err) {
    HeligmanPollard8ASDR model;
    if (!model.SetModelType(m_ModelType, err) || !model.SetData(data, err) || !FitLaw(model, err)) return false;
    // Survival builds within the bootstrap overwrite m_Built as they succeed, so a later failure
    // needs this copy to bring back the curve from before the call.
    const Built kept = m_Built;
    const bool built = m_FitOnce.During([&] {
        // Without this mark the first BuildFromSF of the bootstrap would replace the law of the
        // rates by one fitted to interval probabilities.
        m_FitOnce.MarkFitted();
        return BootstrapFromDR(data, err);
    });
    if (!built) m_Built = kept;
    return built;
}

bool AdjustedUNABRMortBuildMethod::DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) {
    const Built kept = m_Built;
    const bool built = m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
    if (!built) m_Built = kept;
    return built;
}

bool AdjustedUNABRMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    return m_Built.curve.SF(x, sf, cumYears, err);
}

bool AdjustedUNABRMortBuildMethod::GetParametersTable(PropertyTable& table, std::string& err) const {
    if (!CheckBuilt(err)) return false;
    table.Clear();
    const std::vector<double> v = Values(m_Built.law.p);
    for (int k = 0; k < 8; ++k) table.At(std::string(1, static_cast<char>('A' + k))) = {PropertyValue(v[k])};
    FromDoubleVector(table.At("Xend"), m_Built.xend);
    FromDoubleVector(table.At("SF"), m_Built.sf);
    FromDoubleVector(table.At("Spread"), m_Built.spreads);
    return true;
}
