// The classical graduation methods: they prepare single-year numbers from
// the groups (splitting five-year groups, correcting heaping, averaging) and
// end with a "HYBRID_EXPONENTIAL" curve of those years, which answers every
// query. A rebuild that fails keeps the curve of the last good build.
//
// - "SPRAGUE": five-year groups split by Sprague's multipliers.
// - "ARRIAGA", "MOD_ARRIAGA", "KARUP_KING_NEWTON", "CARRIER_FARRAG",
//   "STRONG", "UNITED_NATIONS": five-year groups smoothed, then split
//   (Karup-King's multipliers for "KARUP_KING_NEWTON", Sprague's otherwise).
// - "FEENEY": heaping on the ages ending in 0 and 5 redistributed.
// - "WEIGHTED_AVERAGE": single years smoothed by moving averages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "population/hybrid_exponential.h"
#include "population/pcurve_build_method.h"

// The smoothing steps on five-year groups g_0 .. g_{G-1}; T_i = g_i + g_{i+1}
// is the ten-year total of the pair starting at group i. A group that no rule
// reaches keeps its value.

// Pairs (0,1), (2,3), ...: the first pair's older half (8 T_0 + 5 T_2 -
// T_4)/24, a middle pair's older half (11 T_i - T_{i-2} + 2 T_{i+2})/24, the
// last pair's younger half (8 T_i + 5 T_{i-2} - T_{i-4})/24; the other half
// is T_i minus it. Reproduces linear densities. "Arriaga: Must have at least
// six groups" for G < 6.
bool SmoothArriaga(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err);
// The same rules on pairs (1,2), (3,4), ..., group 0 kept. "ModArriaga: Must
// have at least seven groups" for G < 7.
bool SmoothModArriaga(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err);
// Pairs (2,3), (4,5), ... while i + 3 < G: younger half T_i/2 + (T_{i-2} -
// T_{i+2})/16. Reproduces quadratic densities.
bool SmoothKarupKingNewton(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err);
// Pairs (2,3), (4,5), ... while i + 3 < G, where T_{i-2} > 0 and T_{i+2} > 0:
// older half T_i / (1 + (T_{i-2}/T_{i+2})^(1/4)). Reproduces exponential
// densities.
bool SmoothCarrierFarrag(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err);
// g_i = (-g_{i-2} + 4 g_{i-1} + 10 g_i + 4 g_{i+1} - g_{i+2})/16 for i = 2 ..
// G - 3 when G >= 5; fewer groups are kept. Reproduces cubic densities; does
// not keep the total.
bool SmoothUnitedNations(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err);
// Strong's ten-year totals s_k: t_k = g_{2k} + g_{2k+1}, k < K = G/2; s_k =
// (t_{k-1} + 2 t_k + t_{k+1})/4 for the inner k, scaled to the inner total of
// the t; the first and last kept.
std::vector<double> StrongTenYearTotals(const std::vector<double>& groups);
// The s_k split by the Arriaga rules, the computed half rounded to a whole
// number (halves downwards). "Strong: Must have at least six groups" for G < 6.
bool SmoothStrong(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err);

// The two halves of each of P >= 3 ten-year totals by the Arriaga rules, the
// computed half passed through round: halves[2k] younger, halves[2k + 1] older.
std::vector<double> ArriagaHalves(const std::vector<double>& totals, double (*round)(double));
// The groups with every complete pair from group first on (first, first + 2,
// ...; at least three pairs) split by the Arriaga rules.
std::vector<double> SmoothArriagaPairs(const std::vector<double>& groups, std::size_t first);

// A method that ends with a hybrid exponential curve of prepared single
// years and answers through it.
class GraduatedPCurveBuildMethod : public PCurveBuildMethod {
public:
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_NotBuiltMessage; }

protected:
    explicit GraduatedPCurveBuildMethod(const char* notBuiltMessage) : m_NotBuiltMessage(notBuiltMessage) {}

    bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const override;
    // Builds the curve of the single years; the held curve is replaced only
    // when the build succeeds.
    bool BuildCurve(const PCurveData& singles, std::string& err);

private:
    const char* m_NotBuiltMessage;
    HybridExponentialPCurveBuildMethod m_Curve;
};

// Five-year groups (AbridgeFiveYears), a smoothing step, the split of the
// smoothed groups with the open remainder (SplitFiveYears) and the curve.
class FiveYearPCurveBuildMethod : public GraduatedPCurveBuildMethod {
public:
    using Smoothing = bool (*)(const std::vector<double>& groups, std::vector<double>& smoothed, std::string& err);

protected:
    FiveYearPCurveBuildMethod(const char* notBuiltMessage, Smoothing smoothing, int splitCode)
        : GraduatedPCurveBuildMethod(notBuiltMessage), m_Smoothing(smoothing), m_SplitCode(splitCode) {}

    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;

private:
    Smoothing m_Smoothing;  // null: the groups as they are
    int m_SplitCode;
};

class SpraguePCurveBuildMethod final : public FiveYearPCurveBuildMethod {
public:
    SpraguePCurveBuildMethod();
};

class ArriagaPCurveBuildMethod final : public FiveYearPCurveBuildMethod {
public:
    ArriagaPCurveBuildMethod();
};

class ModArriagaPCurveBuildMethod final : public FiveYearPCurveBuildMethod {
public:
    ModArriagaPCurveBuildMethod();
};

class KarupKingNewtonPCurveBuildMethod final : public FiveYearPCurveBuildMethod {
public:
    KarupKingNewtonPCurveBuildMethod();
};

class CarrierFarragPCurveBuildMethod final : public FiveYearPCurveBuildMethod {
public:
    CarrierFarragPCurveBuildMethod();
};

class UnitedNationsPCurveBuildMethod final : public FiveYearPCurveBuildMethod {
public:
    UnitedNationsPCurveBuildMethod();
};

class StrongPCurveBuildMethod final : public FiveYearPCurveBuildMethod {
public:
    StrongPCurveBuildMethod();
};

// "FEENEY": P_j, the persons aged exactly 5j in completed years, and Q_j,
// those aged 5j + 1 .. 5j + 4, are redistributed by iteration until every
// multiplier m_j = (8/9)(P_j + Q_{j-1} + Q_j)/(Q_{j-1} + Q_j) is within
// AbsTol of 1; the smoothed P_j give five-year groups, rescaled to the whole
// population with the remainder and split by Sprague's multipliers.
// Extra info "MAXITS" (whole number > 0, default 20) and "ABSTOL" (> 0,
// default 1e-7).
class FeeneyPCurveBuildMethod final : public GraduatedPCurveBuildMethod {
public:
    FeeneyPCurveBuildMethod() : GraduatedPCurveBuildMethod("PCurve has not been built") {}

    // The passes the last build's iteration made.
    int Passes() const { return m_Passes; }

protected:
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;

private:
    bool ReadExtraInfo(std::string& err);

    int m_MaxIts = 20;
    double m_AbsTol = 1e-7;
    int m_Passes = 0;
};

// "WEIGHTED_AVERAGE": single years 0 .. M (M the start of the last row,
// rounded down) smoothed by symmetric moving averages whose span narrows
// towards both ends: weight set d (2d + 1 weights, normalised) at distance d
// from the nearer end, set 5 (11 weights) from distance 5 on; the end years
// are kept. Extra info "WEIGHTS1" .. "WEIGHTS5", each a '|'-separated list.
class WeightedAveragePCurveBuildMethod final : public GraduatedPCurveBuildMethod {
public:
    WeightedAveragePCurveBuildMethod();

protected:
    bool DoBuildFromNumbers(const PCurveData& data, std::string& err) override;

private:
    bool ReadExtraInfo(std::string& err);
    // Weight set d, d = 1 .. 5: 2d + 1 weights.
    const std::vector<double>& Weights(int d) const;

    std::vector<double> m_Weights5, m_Weights4, m_Weights3, m_Weights2, m_Weights1;
};

// The numbers of a '|'-separated list, divided by their sum. Fails with "No
// weights specified in string " + text, "Problem converting weight " + piece +
// " to a float", or "Weights sum to zero in string " + text.
bool ParseWeights(const std::string& text, std::vector<double>& weights, std::string& err);
