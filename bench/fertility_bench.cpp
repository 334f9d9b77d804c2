// Cost of the fertility fits: the three-stage "HADWIGER_MIX" fit of two
// Hadwiger curves to 35 single-year rates (15-49), unweighted and weighted by
// the women of a population curve; a "COALE_TRUSSELL" build (smoothing, the
// fit to 38 ages, the integrals of the final single years); the "BRASS" fit
// of rates ("FR") against a standard curve; the smoothers and PTOPALS on the
// single-year rates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fertility/brass_fert.h"
#include "fertility/coale_trussell_fert.h"
#include "fertility/hadwiger_fert.h"
#include "fertility/ptopals_fert.h"
#include "mortality/svr_model.h"
#include "store/object.h"

namespace {

// Mean rates of single years 15-49 of a two-component schedule (TFR 1.6).
FertData SingleYears() {
    const std::vector<double> truth = {0.25, 2.2, 21, 1.35, 3.6, 31};
    FertData d;
    for (int a = 15; a <= 49; ++a) {
        d.x.push_back(a);
        d.xend.push_back(a + 1.0);
        d.use.push_back(1.0);
        d.fr.push_back(HadwigerMix2FertModel::CumulativeRate(truth, a + 1.0) -
                       HadwigerMix2FertModel::CumulativeRate(truth, a));
    }
    d.n = static_cast<int>(d.x.size());
    return d;
}

// Women by five-year group, fewer at older ages, as a "PCURVE" of constant
// densities.
std::string StoreWomen() {
    Object obj;
    obj.m_Name = "BenchWomen";
    obj.m_Type = "PCURVE";
    obj.SetProperty("Population", {PropertyValue("NL")});
    obj.SetProperty("Date", {PropertyValue(20200101)});
    obj.SetProperty("BuildMethod", {PropertyValue("CONSTANT_DENSITY")});
    PropertyVector ages, numbers;
    for (int k = 0; k <= 20; ++k) {
        ages.emplace_back(5.0 * k);
        numbers.emplace_back(k == 20 ? 0.0 : 5.0 * 1000.0 * std::exp(-0.01 * 5 * k));
    }
    PropertyTable& table = obj.m_Subtables.At("Numbers");
    table.At("Age") = ages;
    table.At("Number") = numbers;
    return ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj);
}

void Fit(benchmark::State& state, const std::vector<PropertyValue>& extraInfo) {
    const FertData data = SingleYears();
    for (auto _ : state) {
        HadwigerMix2FertBuildMethod method;
        method.m_ExtraInfo = extraInfo;
        std::string err;
        if (!method.BuildFromFR(data, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}

void BM_HadwigerMixFitSingleYears(benchmark::State& state) { Fit(state, {}); }
BENCHMARK(BM_HadwigerMixFitSingleYears)->Unit(benchmark::kMillisecond);

void BM_HadwigerMixFitSingleYearsWeighted(benchmark::State& state) {
    const std::string women = StoreWomen();
    Fit(state, {PropertyValue("PCURVE=" + women)});
}
BENCHMARK(BM_HadwigerMixFitSingleYearsWeighted)->Unit(benchmark::kMillisecond);

// A standard: five-year rates as a HYBRID_FERT curve.
std::string StoreStandard() {
    Object obj;
    obj.m_Name = "BenchStandard";
    obj.m_Type = "FERTILITY";
    obj.SetProperty("Population", {PropertyValue("NLB/NL")});
    obj.SetProperty("Date", {PropertyValue(20200101)});
    obj.SetProperty("BuildMethod", {PropertyValue("HYBRID_FERT")});
    PropertyVector ages, rates;
    const double fiveYear[] = {0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003};
    for (int k = 0; k < 7; ++k) {
        ages.emplace_back(15.0 + 5 * k);
        rates.emplace_back(fiveYear[k]);
    }
    PropertyTable& table = obj.m_Subtables.At("FertilityRates");
    table.At("Age") = ages;
    table.At("Rate") = rates;
    return ObjectPool::Instance().Add(obj.m_Name, obj.m_Type, obj);
}

void BM_CoaleTrussellBuildSingleYears(benchmark::State& state) {
    const FertData data = SingleYears();
    for (auto _ : state) {
        CoaleTrussellFertBuildMethod method;
        std::string err;
        if (!method.BuildFromFR(data, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}
BENCHMARK(BM_CoaleTrussellBuildSingleYears)->Unit(benchmark::kMillisecond);

void BM_BrassFitRatesSingleYears(benchmark::State& state) {
    const FertData data = SingleYears();
    const std::string standard = StoreStandard();
    for (auto _ : state) {
        BrassFertBuildMethod method;
        method.m_ExtraInfo = {PropertyValue(standard), PropertyValue("FITTYPE=FR")};
        std::string err;
        if (!method.BuildFromFR(data, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(method);
    }
}
BENCHMARK(BM_BrassFitRatesSingleYears)->Unit(benchmark::kMillisecond);

// The smoothers and PTOPALS on the single years 15-49: PTOPALS with its BIC
// search (counter "fits": FitAtPenalty calls of one build), SVM with its
// defaults and KERNEL_REGRESSION with the cross-validated bandwidth.
void Smooth(benchmark::State& state, const std::string& name, const std::vector<PropertyValue>& extraInfo) {
    const FertData data = SingleYears();
    int fits = 0;
    for (auto _ : state) {
        std::unique_ptr<FertBuildMethod> method = CreateFertBuildMethod(name);
        method->m_ExtraInfo = extraInfo;
        std::string err;
        if (!method->BuildFromFR(data, err)) state.SkipWithError(err.c_str());
        if (const auto* ptopals = dynamic_cast<const PTopalsFertBuildMethod*>(method.get())) fits = ptopals->FitCount();
        benchmark::DoNotOptimize(method);
    }
    if (fits > 0) state.counters["fits"] = fits;
}

void BM_PTopalsBicSearchSingleYears(benchmark::State& state) { Smooth(state, "PTOPALS", {}); }
BENCHMARK(BM_PTopalsBicSearchSingleYears)->Unit(benchmark::kMillisecond);

void BM_SvmSingleYears(benchmark::State& state) {
    if (!SVRModel::Available()) state.SkipWithError("built without libsvm");
    Smooth(state, "SVM", {});
}
BENCHMARK(BM_SvmSingleYears)->Unit(benchmark::kMillisecond);

void BM_KernelRegressionCvSingleYears(benchmark::State& state) {
    Smooth(state, "KERNEL_REGRESSION", {PropertyValue("BANDWIDTH=CV")});
}
BENCHMARK(BM_KernelRegressionCvSingleYears)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
