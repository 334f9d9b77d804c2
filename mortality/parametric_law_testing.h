// Helpers for the tests of the parametric laws: data made from a law's own
// one-year probabilities q(y), methods made from a build-method text, and
// the answers of a built curve.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mortality/hybrid_force.h"
#include "mortality/parametric_law.h"
#include "mortality/testing.h"
#include "store/build_method.h"

namespace parametric_law_testing {

using OneYearQ = std::function<double(double)>;

// Survival-fraction nodes of a law at the given ends, then the open node,
// with the law's years lived beyond the last end.
struct Nodes {
    std::vector<double> xend, sf;
    double openYears = 0.0;
};
inline Nodes LawNodes(const OneYearQ& q, const std::vector<double>& ends) {
    Nodes n;
    for (const double e : ends) {
        n.xend.push_back(e);
        n.sf.push_back(parametric_law::IntervalSurvival(q, 0.0, e));
    }
    n.openYears = parametric_law::LivedBeyond(q, ends.back()).years;
    n.xend.push_back(mortality_testing::kInf);
    n.sf.push_back(0.0);
    return n;
}

// The law's central rates over [0, end_0), [end_0, end_1), .. and the open row.
inline MortData LawRates(const OneYearQ& q, const std::vector<double>& ends) {
    MortData d;
    double start = 0.0;
    for (std::size_t i = 0; i <= ends.size(); ++i) {
        const double end = i < ends.size() ? ends[i] : mortality_testing::kInf;
        d.x.push_back(start);
        d.xend.push_back(end);
        d.use.push_back(1.0);
        d.value.push_back(parametric_law::IntervalRate(q, start, end - start));
        start = end;
    }
    d.n = static_cast<std::uint32_t>(d.x.size());
    return d;
}

// A method of the build-method text (a name, then extra info after a colon).
inline std::unique_ptr<MortBuildMethod> MethodOf(const std::string& text) {
    std::string name, err;
    std::vector<PropertyValue> elements;
    EXPECT_TRUE(ParseBuildMethod(text, name, elements, err)) << err;
    return CreateMortBuildMethod(name, elements);
}

inline double OneYearQOf(const MortBuildMethod& method, double x) {
    double s0 = 0, s1 = 0, years = 0;
    std::string err;
    EXPECT_TRUE(method.SF(x, s0, years, err) && method.SF(x + 1, s1, years, err)) << err;
    return 1.0 - s1 / s0;
}

inline double LifeExpectancy(const MortBuildMethod& method) {
    double sf = 0, years = 0;
    std::string err;
    EXPECT_TRUE(method.SF(mortality_testing::kInf, sf, years, err)) << err;
    return years;
}

// e0 of the curve a law's method builds from the law itself: closed nodes
// at the ages 1 .. years.
inline double LawLifeExpectancy(const OneYearQ& q, int years) {
    std::vector<double> xend, sf;
    for (int a = 1; a <= years; ++a) {
        xend.push_back(a);
        sf.push_back(parametric_law::IntervalSurvival(q, 0.0, a));
    }
    HybridForceMortBuildMethod curve;
    std::string err;
    EXPECT_TRUE(curve.BuildFromSF(xend, sf, 0.0, err)) << err;
    return LifeExpectancy(curve);
}

}  // namespace parametric_law_testing
