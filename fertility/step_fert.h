// Fertility curves that keep the observed rates as a step function:
// "CONSTANT_FERT" holds each row's rate across its interval, and "BEERS"
// re-splits five-year groups into single years first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fertility/fert_build_method.h"

// f is the rate of the row that covers x; F rises linearly within each row.
// A gap left by a dropped row takes the rate of the row after it. The
// fertile span stays 12 to 55 whatever the data. Other methods also use it
// as a plain integrator of observed rates.
class ConstantFertBuildMethod final : public FertBuildMethod {
public:
    // Fails with "Empty fertility curve" when there are no rows, and with
    // FertRateTooLargeMessage(rows, "the step curve") when a cumulative rate
    // would not be a finite number.
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "Empty fertility function"; }
    // "X", "FR", "SFR": n + 1 values each.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Fails with "SetParametersTable not yet implemented".
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    // f = F = 0 below X_0; f = 0 and F = SFR_n above X_n (X_n itself still
    // belongs to the last step).
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    std::vector<double> m_X;    // node ages: the first start, then every row's end
    std::vector<double> m_FR;   // rate of the step starting at each node; 0 at the last
    std::vector<double> m_SFR;  // cumulative rate at each node, 0 at the first
};

// The cumulative rates of the data's step function are grouped into eight
// five-year totals ending at 20, 25, ..., 55 (the first also holds every
// rate below 20), split into the single years 15 .. 54 by Beers'
// subdivision, and negative years at the two ends of the fertile groups are
// replaced by a geometric continuation of their neighbours; each repaired
// group keeps its total. The single years become a ConstantFertBuildMethod,
// so the fertile span stays 12 to 55 and rates above 55 are left out.
class BeersFertBuildMethod final : public FertBuildMethod {
public:
    bool BuildFromFR(const FertData& data, std::string& err) override;
    // The single-year curve answers; "Fertility curve has not been built"
    // before a build.
    bool IsBuilt() const override { return m_Curve != nullptr; }
    std::string NotBuiltMessage() const override { return "Fertility curve has not been built"; }

    // The single-year values of the ages 15 .. 54 from the eight group
    // totals: Beers' subdivision, zero groups set to 0, and the repair of
    // negative values at the ends of the positive groups.
    static bool SingleYears(const std::vector<double>& groups, std::vector<double>& years, std::string& err);

protected:
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    std::unique_ptr<ConstantFertBuildMethod> m_Curve;
};
