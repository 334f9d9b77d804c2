/*
 * Runs a cubic spline through the cumulative number N, so that the density, its derivative, is
 * quadratic in age between two nodes. A build turns the groups into nodes and a tail, solves for
 * the second derivatives and stores them with the nodes. A query asks the tail first, then handles
 * ages outside the nodes, and evaluates the spline only for what is left.
 */
#include <cmath>
#include <utility>
#include <vector>

#include "numeric/interpolation.h"
#include "population/density_interpolants.h"
#include "population/density_nodes.h"
#include "store/numbers.h"

bool QuadraticDensityPCurveBuildMethod::DoBuildFromNumbers(const PCurveData& data, std::string& err) {
    DensityNodes nodes;
    if (!MakeTailedNodes(data, nodes, err)) return false;
    const std::vector<double>& x = nodes.x;
    for (std::size_t j = 0; j < x.size(); ++j) {
        if (!std::isfinite(nodes.num[j])) {
            err = "Err: QUADRATIC_DENSITY: the number below age " + FormatNumber(x[j]) + " is not a finite number.";
            return false;
        }
    }
    std::vector<double> d2(x.size(), 0.0);
    SplineDerivs(x, nodes.num, d2, true, 0.0, 0.0);
    // Rows a tiny fraction of a year wide give the spline second derivatives
    // past the largest double, and the curve would be NaN.
    for (std::size_t j = 0; j + 1 < x.size(); ++j) {
        const double h = x[j + 1] - x[j];
        // DoGetNumber scales the second derivatives by h * h, so that product is tested at both
        // ends of the interval; an infinite or NaN derivative fails here too.
        if (!std::isfinite(h * h * d2[j]) || !std::isfinite(h * h * d2[j + 1])) {
            err = "Err: QUADRATIC_DENSITY: the rows from age " + FormatNumber(x[j]) + " to " + FormatNumber(x[j + 1]) +
                  " are too narrow for the spline.";
            return false;
        }
    }
    m_X = nodes.x;
    m_Num = nodes.num;
    m_Tail = nodes.tail;
    m_D2 = std::move(d2);
    // The tail starts with the spline's slope at the last node.
    const std::size_t last = m_X.size() - 1;
    const double h = m_X[last] - m_X[last - 1];
    // This is the density of DoGetNumber at a = 0, b = 1, less the term h * m_D2[last] / 3, which
    // vanishes when the last second derivative is 0.
    return m_Tail.Start((m_Num[last] - m_Num[last - 1]) / h + h * m_D2[last - 1] / 6.0, err);
}

bool QuadraticDensityPCurveBuildMethod::DoGetNumber(double x, double& density, double& cumulative,
                                                    std::string& /*err*/) const {
    if (m_Tail.Answer(x, m_Num.back(), density, cumulative)) return true;
    int j = -1;
    if (AnswerOutsideNodes(m_X, m_Num, x, density, cumulative, j)) return true;
    // The cubic spline of N and its derivative, A + B = 1.
    const double h = m_X[j + 1] - m_X[j];
    // The weight of the left node: at 21.25 between nodes 20 and 25, a = 0.75 and b = 0.25.
    const double a = (m_X[j + 1] - x) / h;
    const double b = 1.0 - a;
    // The cubic terms are 0 at a = 0 and a = 1, so N passes through the nodes exactly.
    cumulative = a * m_Num[j] + b * m_Num[j + 1] +
                 (h * h / 6.0) * ((a * a * a - a) * m_D2[j] + (b * b * b - b) * m_D2[j + 1]);
    density = (m_Num[j + 1] - m_Num[j]) / h - h * (3.0 * a * a - 1.0) * m_D2[j] / 6.0 +
              h * (3.0 * b * b - 1.0) * m_D2[j + 1] / 6.0;
    return true;
}

bool QuadraticDensityPCurveBuildMethod::GetParametersTable(PropertyTable& table, std::string&) const {
    table.Clear();
    FromDoubleVector(table.At("X"), m_X);
    FromDoubleVector(table.At("Number"), m_Num);
    FromDoubleVector(table.At("dAgeDensity"), m_D2);
    return true;
}

bool QuadraticDensityPCurveBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not yet implemented";
    return false;
}

namespace {
const bool kRegistered = RegisterPCurveBuildMethod<QuadraticDensityPCurveBuildMethod>("QUADRATIC_DENSITY");
}  // namespace
