#include "fertility/hadwiger_fert.h"
#include "population/pcurve_pool.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<HadwigerMix2FertBuildMethod>("HADWIGER_MIX");

using M = HadwigerMix2FertModel;

}  // namespace

HadwigerMix2FertModel::HadwigerMix2FertModel()
    : FertLawModel("HadwigerMix2FertModel",
                   {{"R1", 0.2, FitTransform::Square(0.02), 0},
                    {"B1", 4.0, FitTransform::Square(0.4), 1},
                    {"C1", 20.0, FitTransform::Square(2.0), 2},
                    {"R2", 1.6, FitTransform::Square(0.16), 3},
                    {"B2", 4.0, FitTransform::Square(0.4), 4},
                    {"C2", 30.0, FitTransform::Square(3.0), 5}},
                   1e-4) {}

double HadwigerMix2FertModel::Rate(std::span<const double> p, double x) {
    return HadwigerRate(p[kR1], 0.0, p[kC1], p[kB1], x) + HadwigerRate(p[kR2], 0.0, p[kC2], p[kB2], x);
}

double HadwigerMix2FertModel::CumulativeRate(std::span<const double> p, double x) {
    return HadwigerCumulative(p[kR1], 0.0, p[kC1], p[kB1], x) + HadwigerCumulative(p[kR2], 0.0, p[kC2], p[kB2], x);
}

double HadwigerMix2FertModel::Cumulative(std::span<const double> p, double x) const { return CumulativeRate(p, x); }

std::vector<FertLawStage> HadwigerMix2FertModel::Stages() const {
    return {{"HadwigerMix2FertModel: Problem fitting marital component: ", {kR2, kB2, kC2}},
            {"HadwigerMix2FertModel: Problem fitting non-marital component: ", {kR1, kB1, kC1}},
            {"HadwigerMix2FertModel: Problem fitting all: ", {kR1, kB1, kC1, kR2, kB2, kC2}}};
}

HadwigerMix2FertBuildMethod::HadwigerMix2FertBuildMethod()
    : FertLawBuildMethod({"R1", "B1", "C1", "R2", "B2", "C2"}) {}

double HadwigerMix2FertBuildMethod::Rate(std::span<const double> p, double x) const { return M::Rate(p, x); }

double HadwigerMix2FertBuildMethod::Cumulative(std::span<const double> p, double x) const { return M::CumulativeRate(p, x); }

std::unique_ptr<FertLawModel> HadwigerMix2FertBuildMethod::NewModel() const { return std::make_unique<M>(); }

bool HadwigerMix2FertBuildMethod::ReadExtraInfo(FertLawModel& model, std::string& err) {
    m_UsePCurve = false;
    m_PCurveHandle.clear();
    return model.Keys()
        .Key("FITMARITAL", Number([&model](double v, std::string&) {
            model.SetFitFlags({M::kR2, M::kB2, M::kC2}, v);
            return true;
        }))
        .Key("FITNONMARITAL", Number([&model](double v, std::string&) {
            model.SetFitFlags({M::kR1, M::kB1, M::kC1}, v);
            return true;
        }))
        .Key("PCURVE", Text([this](const std::string& handle, std::string&) {
            m_UsePCurve = true;
            m_PCurveHandle = handle;
            return true;
        }))
        .Key("ERRTYPE", Text([&model](const std::string& text, std::string& e) {
            return model.SetErrType(text, "Hadwiger Mixture: Unknown ErrType: ", e);
        }))
        .Read(GetExtraInfo(), err);
}

bool HadwigerMix2FertBuildMethod::Weights(const FertData& rows, std::vector<double>& weights,
                                          std::string& err) const {
    if (!m_UsePCurve) return FertLawBuildMethod::Weights(rows, weights, err);
    std::vector<double> w(rows.x.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (!Number(m_PCurveHandle, rows.x[i], rows.xend[i] - rows.x[i], w[i], err)) return false;
    }
    weights = std::move(w);
    return true;
}
