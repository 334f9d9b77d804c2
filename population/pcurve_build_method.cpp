/*
 * Holds what the population build methods share: the checks around build and query, and the
 * arithmetic for ages outside the closed rows. A public call validates its input and only then
 * enters the derived class's Do method. OpenTail::Start must run before Answer, as it sets the
 * density and rate that Answer reads. AnswerOutsideNodes either settles an age beyond the nodes or
 * reports the interval to work in.
 */
#include "population/pcurve_build_method.h"

#include <cmath>

#include "numeric/interpolation.h"
#include "store/build_method.h"

bool PCurveBuildMethod::BuildFromNumbers(const PCurveData& data, std::string& err) {
    return CheckPCurveData(data, err) && DoBuildFromNumbers(data, err);
}

bool PCurveBuildMethod::GetNumber(double x, double& density, double& cumulative, std::string& err) const {
    return CheckBuilt(err) && CheckAgeIsNumber(x, "Err: Age is not a number in the population curve.", err) &&
           DoGetNumber(x, density, cumulative, err);
}


bool CheckPCurveData(const PCurveData& data, std::string& err) {
    const auto holds = [&data](const std::vector<double>& v) {
        // The sign test comes first: a negative m_N cast to size_t would become a huge count.
        return data.m_N >= 0 && v.size() == static_cast<std::size_t>(data.m_N);
    };
    if (holds(data.m_X) && holds(data.m_Xend) && holds(data.m_Use) && holds(data.m_Number)) return true;
    err = "Err: PCurveData must hold " + std::to_string(data.m_N) +
          " values in each of m_X, m_Xend, m_Use and m_Number.";
    return false;
}

bool ParsePCurveBuildMethod(const std::string& text, std::string& name, std::vector<PropertyValue>& extraInfo,
                            std::string& err) {
    return ParseBuildMethod(text, name, extraInfo, err);
}

bool OpenTailRate(double& density, double number, double& rate, std::string& err) {
    if (density == 0.0 && number != 0.0) {
        err = "Zero density in tail";
        return false;
    }
    if (number * density < 0.0) {
        err = "Impossible exponential tail";
        return false;
    }
    // Nobody is in the row. The rate of 1 is nonzero so that TailNumber does not divide 0 by 0 and
    // an infinite d gives 0, not NaN.
    if (number == 0.0) {
        density = 0.0;
        rate = 1.0;
        return true;
    }
    // The tail integrates to density / rate, so 40 persons per year and 200 persons give a rate of
    // 0.2.
    rate = density / number;
    return true;
}

// density (1 - e^(-rate d)) / rate, with expm1 so that small rate d keeps its digits.
double TailNumber(double density, double rate, double d) { return -density * std::expm1(-rate * d) / rate; }

double TailDensity(double density, double rate, double d) { return density * std::exp(-rate * d); }

bool OpenTail::Start(double startDensity, std::string& err) {
    if (!open) return true;
    density = startDensity;
    return OpenTailRate(density, number, rate, err);
}

bool OpenTail::Answer(double x, double closedTotal, double& densityAt, double& cumulative) const {
    // The negated comparison also turns away a NaN age.
    if (!open || !(x >= age)) return false;
    const double d = x - age;
    densityAt = TailDensity(density, rate, d);
    // density / rate is the tail's number, which its rounding may carry past
    // the largest double (a row of 1.8e308): then from the number itself.
    double tail = TailNumber(density, rate, d);
    if (!std::isfinite(tail)) tail = -number * std::expm1(-rate * d);
    cumulative = closedTotal + tail;
    return true;
}

bool AnswerOutsideNodes(const std::vector<double>& nodes, const std::vector<double>& num, double x, double& density,
                        double& cumulative, int& j) {
    const int last = static_cast<int>(nodes.size()) - 1;
    // Preset so that an age LocateIndex leaves unplaced is answered like one below the nodes.
    j = -1;
    LocateIndex(nodes, x, j);
    if (x < nodes[0] || j < 0) {
        density = 0.0;
        cumulative = 0.0;
        return true;
    }
    if (j >= last) {
        density = 0.0;
        cumulative = num[last];
        return true;
    }
    return false;
}
