#include <algorithm>
#include <cmath>

#include "population/density_interpolants.h"
#include "population/density_nodes.h"

namespace {

// v limited to [0, upper]; an upper bound below 0 (a negative mean) wins.
double Limit(double v, double upper) { return std::min(std::max(v, 0.0), upper); }

}  // namespace

bool HybridDensityPCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    DensityNodes nodes;
    if (!MakeTailedNodes(data, nodes, err)) return false;
    m_X = nodes.x;
    m_Num = nodes.num;
    m_Tail = nodes.tail;

    const int count = static_cast<int>(m_X.size());
    const int last = count - 1;
    std::vector<double> h(last);
    std::vector<double> mean(last);  // mean density of each interval
    for (int j = 0; j < last; ++j) {
        h[j] = m_X[j + 1] - m_X[j];
        mean[j] = (m_Num[j + 1] - m_Num[j]) / h[j];
    }
    // Interior nodes: the means interpolated between the interval midpoints,
    // within [0, twice the smaller neighbouring mean].
    m_AD.assign(count, 0.0);
    for (int j = 1; j < last; ++j) {
        const double v = (h[j] * mean[j - 1] + h[j - 1] * mean[j]) / (h[j - 1] + h[j]);
        m_AD[j] = Limit(v, 2.0 * std::min(mean[j - 1], mean[j]));
    }
    // End nodes: a linear end interval holds its number when its end values
    // average to its mean.
    m_AD[0] = Limit(std::max(2.0 * mean[0] - m_AD[1], 0.0), 2.0 * mean[0]);
    m_AD[last] = Limit(std::max(2.0 * mean[last - 1] - m_AD[last - 1], 0.0), 2.0 * mean[last - 1]);
    if (m_Tail.open && m_AD[last] == 0.0) {
        // A tail cannot start from density 0: the last closed interval becomes flat.
        m_AD[last - 1] = mean[last - 1];
        m_AD[last] = mean[last - 1];
    }
    // Interior intervals: the quadratic correction that restores the number.
    m_C.assign(last, 0.0);
    for (int j = 1; j + 1 < last; ++j) {
        m_C[j] = ((m_AD[j] + m_AD[j + 1]) / 2.0 - mean[j]) * 12.0 / (h[j] * h[j]);
    }
    return m_Tail.Start(m_AD[last], err);
}

bool HybridDensityPCurveBuildMethod::DoGetNumber(double x, double& density, double& cumulative,
                                                 std::string& /*err*/) const {
    if (m_Tail.Answer(x, m_Num.back(), density, cumulative)) return true;
    int j = -1;
    if (AnswerOutsideNodes(m_X, m_Num, x, density, cumulative, j)) return true;
    const double h = m_X[j + 1] - m_X[j];
    const double d = x - m_X[j];
    const double c = m_C[j];
    density = (1.0 - d / h) * m_AD[j] + (d / h) * m_AD[j + 1] - d * (m_X[j + 1] - x) * c / 2.0;
    cumulative = m_Num[j] + (d - d * d / (2.0 * h)) * m_AD[j] + (d * d / (2.0 * h)) * m_AD[j + 1] -
                 (d * d * h / 2.0 - d * d * d / 3.0) * c / 2.0;
    if (std::isfinite(density) && std::isfinite(cumulative)) return true;
    // On an interval wider than about 1e102 years the squares and cubes of d
    // overflow (the curvature of an end interval, 0, then times infinity):
    // the same terms with d / h and c d first.
    const double u = d / h;
    const double cd = c * d;
    density = (1.0 - u) * m_AD[j] + u * m_AD[j + 1] - cd * (m_X[j + 1] - x) / 2.0;
    cumulative = m_Num[j] + d * (1.0 - u / 2.0) * m_AD[j] + d * (u / 2.0) * m_AD[j + 1] -
                 cd * d * (h / 2.0 - d / 3.0) / 2.0;
    return true;
}

bool HybridDensityPCurveBuildMethod::GetParametersTable(PropertyTable& table, std::string&) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("AD"), m_AD);
    FromDoubleVector(table.At("C"), m_C);
    FromDoubleVector(table.At("NUM"), m_Num);
    return true;
}

bool HybridDensityPCurveBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not implemented yet";
    return false;
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<HybridDensityPCurveBuildMethod>("HYBRID_DENSITY");
}  // namespace
