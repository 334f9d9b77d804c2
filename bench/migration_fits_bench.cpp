// Cost of the migration fits on one schedule, p(a) = 0.02 + 0.08
// exp(-((a - 22) / 8)^2) + 0.0002 a (the example workbook's,
// examples/migration_fits.tsv):
// - TOPALS on the 90 single ages 0-89 against a constant standard of 0.03 a
//   year: Powell's method, each objective evaluation rebuilding the
//   hybrid-intensity curve of the 90 fitted probabilities;
// - PTOPALS on the eighteen five-year rows 0-90, the penalty chosen by BIC
//   over the bounded search (each trial a full scoring fit), and the same
//   fit at a given penalty;
// - SMOOTHED_ASMP on the single ages 0-100, the penalty chosen by the
//   smoother's BIC;
// - ROGERS_CASTRO_WILSON on the 90 single ages 0-89 by BINOMIAL errors over
//   1000 persons a year with the likelihood-ratio selection of its student,
//   elderly and retirement components (LRFIT=1): the full fit and one refit
//   per component tested.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "migration/ptopals.h"
#include "migration/pspline_smoothing.h"
#include "migration/rogers_castro_wilson_model.h"
#include "migration/topals.h"
#include "store/build_method.h"
#include "store/object.h"

namespace {

double Schedule(int a) { return 0.02 + 0.08 * std::exp(-std::pow((a - 22.0) / 8.0, 2)) + 0.0002 * a; }

MigrationProbData Rows(int last, int width) {
    MigrationProbData data;
    for (int a = 0; a + width <= last + 1; a += width) {
        double stay = 1.0;
        for (int k = a; k < a + width; ++k) stay *= 1.0 - Schedule(k);
        data.x.push_back(a);
        data.xend.push_back(a + width);
        data.use.push_back(1.0);
        data.value.push_back(1.0 - stay);
    }
    data.n = static_cast<std::uint32_t>(data.x.size());
    return data;
}

// The standard of TOPALS: a "CONSTANT_INTENSITY" object of 0.03 a year.
void StoreStandard() {
    Object obj;
    obj.m_Name = "BenchStandard";
    obj.m_Type = "MIGRATION";
    obj.SetProperty("Population", {PropertyValue("NLD/NL")});
    obj.SetProperty("Date", {PropertyValue(20230101)});
    obj.SetProperty("BuildMethod", {PropertyValue("CONSTANT_INTENSITY")});
    PropertyTable& table = obj.m_Subtables.At("MigrationProbabilities");
    std::vector<double> ages, probs;
    for (int a = 0; a <= 100; ++a) {
        ages.push_back(a);
        probs.push_back(0.03);
    }
    FromDoubleVector(table.At("Age"), ages);
    FromDoubleVector(table.At("Probability"), probs);
    ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj);
}

template <class Method>
std::unique_ptr<Method> Make(const std::string& buildMethod) {
    std::string name, err;
    std::vector<PropertyValue> extraInfo;
    ParseBuildMethod(buildMethod, name, extraInfo, err);
    auto method = std::make_unique<Method>();
    method->m_ExtraInfo = extraInfo;
    return method;
}

void BM_TopalsSingleAges(benchmark::State& state) {
    StoreStandard();
    const MigrationProbData data = Rows(89, 1);
    int evaluations = 0;
    for (auto _ : state) {
        auto method = Make<TopalsMigrationBuildMethod>("TOPALS:3000,\"BenchStandard\",\"KNOTS=0|10|15|20|25|30|40|60|90\"");
        std::string err;
        if (!method->BuildFromMP(data, 0.0, err)) state.SkipWithError(err.c_str());
        evaluations = method->ObjectiveEvaluations();
        benchmark::DoNotOptimize(method);
    }
    state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_TopalsSingleAges)->Unit(benchmark::kMillisecond);

void PTopals(benchmark::State& state, const std::string& buildMethod) {
    const MigrationProbData data = Rows(89, 5);
    int fits = 0;
    for (auto _ : state) {
        auto method = Make<PTopals2MigrationBuildMethod>(buildMethod);
        std::string err;
        if (!method->BuildFromMP(data, 0.0, err)) state.SkipWithError(err.c_str());
        fits = method->FitCount();
        benchmark::DoNotOptimize(method);
    }
    state.counters["fits"] = fits;
}

void BM_PTopalsPenaltySearch(benchmark::State& state) { PTopals(state, "PTOPALS:3000,0.02,\"MAXITS=20\""); }
BENCHMARK(BM_PTopalsPenaltySearch)->Unit(benchmark::kMillisecond);

void BM_PTopalsGivenPenalty(benchmark::State& state) {
    PTopals(state, "PTOPALS:3000,0.02,\"MAXITS=20\",\"PENALTY=10\"");
}
BENCHMARK(BM_PTopalsGivenPenalty)->Unit(benchmark::kMillisecond);

void BM_SmoothedAsmpAutomaticPenalty(benchmark::State& state) {
    const MigrationProbData data = Rows(100, 1);
    for (auto _ : state) {
        auto method = Make<PSpline2MigrationBuildMethod>("SMOOTHED_ASMP");
        std::string err;
        if (!method->BuildFromMP(data, 0.0, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}
BENCHMARK(BM_SmoothedAsmpAutomaticPenalty)->Unit(benchmark::kMillisecond);

void BM_RogersCastroWilsonLikelihoodRatioFit(benchmark::State& state) {
    const MigrationProbData data = Rows(89, 1);
    const std::vector<double> n(data.n, 1.0), w(data.n, 1000.0);
    int evaluations = 0;
    for (auto _ : state) {
        RogersCastroWilsonModel model;
        RogersCastroWilsonParams p{};
        double minimum = 0.0;
        std::string err;
        if (!model.SetErrType("BINOMIAL", err) || !model.SetData(data.x, n, data.value, w, err) ||
            !model.FitWithTests(p, minimum, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        evaluations = model.Evaluations();
        benchmark::DoNotOptimize(p);
    }
    state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_RogersCastroWilsonLikelihoodRatioFit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
