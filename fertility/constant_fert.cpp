/*
 * Turns fertility rows into a step curve: one constant rate per row, with the cumulative rate
 * summed at the nodes. A query finds its step, then adds the rate times the distance from the
 * step's start.
 */
#include <cmath>
#include <utility>

#include "fertility/step_fert.h"
#include "store/numbers.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<ConstantFertBuildMethod>("CONSTANT_FERT");

}  // namespace

bool ConstantFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    FertData d;
    if (!PrepareBuildRows(data, d, "Empty fertility curve", err)) return false;
    const std::size_t n = static_cast<std::size_t>(d.n);
    std::vector<double> X(n + 1, 0.0), FR(n + 1, 0.0), SFR(n + 1, 0.0);
    // Row i ends at node i + 1, so rows [15, 20) and [22, 25) give nodes 15, 20, 25 and the second
    // step is 5 wide.
    X[0] = d.x[0];
    for (std::size_t i = 0; i < n; ++i) {
        X[i + 1] = d.xend[i];
        FR[i] = d.fr[i];
        // The node interval's width: a gap before a row takes that row's rate.
        SFR[i + 1] = SFR[i] + (X[i + 1] - X[i]) * FR[i];
    }
    // F within a step lies between the cumulative rates at its ends.
    if (!AllFinite(SFR)) {
        err = FertRateTooLargeMessage(d, "the step curve");
        return false;
    }
    // Stored only after every check, so a failed build keeps the previous curve.
    m_X = std::move(X);
    m_FR = std::move(FR);
    m_SFR = std::move(SFR);
    return true;
}

bool ConstantFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& /*err*/) const {
    std::size_t i = 0;
    if (AnswerOutsideFertNodes(m_X, m_SFR, x, f, F, i)) return true;
    f = m_FR[i];
    F = m_SFR[i] + (x - m_X[i]) * m_FR[i];
    return true;
}

bool ConstantFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("FR"), m_FR);
    FromDoubleVector(table.At("SFR"), m_SFR);
    return true;
}

bool ConstantFertBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not yet implemented";
    return false;
}
