/*
 * Spreads each row's persons evenly over its interval and answers densities and cumulative counts
 * from the resulting steps. The build stores nodes, densities and running sums, which the queries
 * and the parameter table then read.
 */
#include <cmath>

#include "population/density_interpolants.h"
#include "population/density_nodes.h"

namespace {

// The open interval is spread over a finite span: up to age 110, or over one
// year when it starts there or later.
constexpr double kOpenEndAge = 110.0;

}  // namespace

bool ConstantDensityPCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    if (data.m_N == 0) {
        err = "Empty pcurve";
        return false;
    }
    const DensityNodes nodes = MakeDensityNodes(data, false);
    m_X = nodes.x;
    m_Num = nodes.num;
    const std::size_t count = m_X.size();
    m_AD.assign(count, 0.0);
    for (std::size_t j = 0; j + 1 < count; ++j) {
        // Has to precede the division, which an infinite width would turn into a density of 0. A
        // row open from 85 closes at 110, 25 years wide; m_Num needs no change because the persons
        // stay the same.
        if (std::isinf(m_X[j + 1])) m_X[j + 1] = m_X[j] < kOpenEndAge ? kOpenEndAge : m_X[j] + 1.0;
        m_AD[j] = data.m_Number[j] / (m_X[j + 1] - m_X[j]);
    }
    return true;
}

bool ConstantDensityPCurveBuildMethod::DoGetNumber(double x, double& density, double& cumulative,
                                                   std::string& /*err*/) const {
    int j = -1;
    if (AnswerOutsideNodes(m_X, m_Num, x, density, cumulative, j)) return true;
    density = m_AD[j];
    // Three years into a row of density 10, this is the sum below the row plus 30.
    cumulative = m_Num[j] + (x - m_X[j]) * m_AD[j];
    return true;
}

bool ConstantDensityPCurveBuildMethod::GetParametersTable(PropertyTable& table, std::string&) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("AD"), m_AD);
    FromDoubleVector(table.At("NUM"), m_Num);
    return true;
}

bool ConstantDensityPCurveBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not yet implemented";
    return false;
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<ConstantDensityPCurveBuildMethod>("CONSTANT_DENSITY");
}  // namespace
