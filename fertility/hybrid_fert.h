// "HYBRID_FERT": a fertility curve that is piecewise quadratic in age between
// the interval ends of the data and continuous at them. It is also the final
// curve that fitting and smoothing methods build from their tabulated rates.
#pragma once

#include <string>
#include <vector>

#include "fertility/fert_build_method.h"

// Within interval i (node X_i to X_{i+1}, width h, d = x - X_i):
//   f(x) = (1 - d/h) FR_i + (d/h) FR_{i+1} - d (X_{i+1} - x) K_i / 2,
//   F(x) = SFR_i + (d - d^2/(2h)) FR_i + d^2/(2h) FR_{i+1} - (h d^2/2 - d^3/3) K_i / 2.
// The node rates lie between 0 and twice the smaller neighbouring average;
// the first and last intervals are straight lines (K = 0). With non-negative
// rates every interval integrates to its row's width times its rate, so F is
// continuous, F(X_i) = SFR_i, and the total is the sum of the row totals.
class HybridFertBuildMethod final : public FertBuildMethod {
public:
    // Fails with "BuildFromFR: not fertility data." when there are no rows,
    // and with FertRateTooLargeMessage(rows, "the hybrid curve") when a node
    // value, or some f or F, would not be a finite number (twice a rate near
    // the largest double, or a row's rate times its width, is infinite), or
    // with FertRowsTooNarrowMessage(X_i, X_i+1, "the hybrid curve") for an
    // inner interval too narrow for its curvature.
    // Sets the fertile span to [X_0, X_n].
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "HybridFertBuildMethod:: m_X has zero size."; }
    // "X", "FR", "C", "SFR": n + 1 values each.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Fails with "SetParametersTable not implemented yet".
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    // f = F = 0 below X_0; f = 0 and F = SFR_n above X_n.
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    std::vector<double> m_X;    // node ages: the first start, then every row's end
    std::vector<double> m_FR;   // rate at each node
    std::vector<double> m_C;    // curvature K of the interval starting at each node
    std::vector<double> m_SFR;  // cumulative rate at each node, 0 at the first
};
