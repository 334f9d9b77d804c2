// "HFD" (QuadraticFertBuildMethod): a smooth curve through the cumulative
// rates of the data. The rows' cumulative rates at their ends, from the first
// row with a rate, as proportions of the total SFRMax, are turned into logits
// and joined by a monotone cubic Hermite spline y(x); then
//   F(x) = SFRMax sigma(y(x)), f(x) = F'(x) = SFRMax sigma(y) y'(x) / (1 + e^y),
// sigma(y) = e^y / (1 + e^y). Every logit is clamped to [YMIN, YMAX]
// (-20 and 12 unless the extra info sets them), the first node taking YMIN
// and the last YMAX, so that F never falls. Outside the nodes F keeps its
// value at the nearer end node and f is 0; F(+infinity) = SFRMax. The
// fertile span is the node range.
#pragma once

#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "numeric/hermite_spline.h"

class QuadraticFertBuildMethod final : public FertBuildMethod {
public:
    // Extra info "YMIN=", "YMAX=" ("Problem converting YMIN " + value + " to
    // a number"); "Empty fertility curve" without rows, "No non-zero
    // fertility rates", "Empty rates grid" with fewer than two nodes, and the
    // spline's message (with fewer than three, "N < 3"); a total SFRMax, or
    // some f, that would not be a finite number with
    // FertRateTooLargeMessage(rows, "the cumulative-rate curve"), or with
    // FertRowsTooNarrowMessage when nodes too close together make the
    // spline's coefficients infinite.
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool IsBuilt() const override { return !m_X.empty(); }
    std::string NotBuiltMessage() const override { return "Empty grid"; }
    // "SFRMAX" (one value), "X", "Y".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Fails with "SetParametersTable not yet implemented".
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

protected:
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    double m_YMin = -20.0;  // the logit of a proportion of 0 or less, and the lowest logit
    double m_YMax = 12.0;   // the logit of a proportion of 1 or more, and the highest logit
    std::vector<double> m_X;    // node ages
    std::vector<double> m_SFR;  // cumulative rate at each node
    double m_SFRMax = 0.0;      // the total, the cumulative rate at the last node
    std::vector<double> m_Y;    // clamped logit of each node's proportion
    HermiteSpline m_Spline;     // through (m_X, m_Y), monotone
};
