// Curve build methods for the tests of the financial curves, registered in
// the test binary only (the add-in registers none):
//   "TEST_FLAT_FORWARD" a constant forward rate between nodes; from a market
//                       it bootstraps every instrument to par with
//                       BootstrapStep;
//   "TEST_NODES"        the node factors as given, each time answered by the
//                       factor of the nearest node;
//   "TEST_LINEAR"       1 - t at every time, whatever it was built from;
//   "TEST_NAN"          NaN at every time;
//   "TEST_SELF"         asks the curve pool for the curve named in the first
//                       cell of its "Curve" parameter column.
// Parameters tables of the first two: node times and factors ("Time",
// "DiscountFactor"), and from a market its instruments in market order
// ("Type", "Start", "Maturity", "Use", "Rate", "Payments").
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "store/store_testing.h"

namespace curve_testing {

// The parameters table of a market: one row per instrument.
inline PropertyTable MarketTable(const LiborCurveBuilder& market) {
    PropertyTable table;
    for (int i = 0; i < market.m_Count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        table.At("Type").emplace_back(market.m_Types[k]);
        table.At("Start").emplace_back(market.m_StartTimes[k]);
        table.At("Maturity").emplace_back(market.m_Maturities[k]);
        table.At("Use").emplace_back(market.m_UseWeights[k]);
        table.At("Rate").emplace_back(market.m_Rates[k]);
        table.At("Payments").emplace_back(static_cast<int>(market.m_PaymentTimes[k].size()));
    }
    return table;
}

// Behaviour shared by the test methods: a build that is not supported fails.
class TestMethod : public CurveBuildMethod {
public:
    bool BuildFromMarket(const LiborCurveBuilder& market, std::string&) override {
        m_Market = MarketTable(market);
        return true;
    }
    bool BuildFromDiscountFactors(const std::vector<double>&, const std::vector<double>&, std::string&) override {
        return true;
    }
    bool BuildFromParameters(const PropertyTable&, std::string&) override { return true; }
    bool GetParametersTable(PropertyTable& table, std::string&) const override {
        table = m_Market;
        return true;
    }

protected:
    PropertyTable m_Market;
};

// Nodes 0 = T0 < T1 < ... with factors D0 = 1, D1, ... and a constant
// forward rate on each segment: D(t) = D(k-1) exp(-f(k) (t - T(k-1))) on
// (T(k-1), T(k)], the first rate before 0 and the last beyond the last node.
class FlatForwardMethod final : public TestMethod {
public:
    bool BuildFromMarket(const LiborCurveBuilder& market, std::string& err) override {
        TestMethod::BuildFromMarket(market, err);
        const auto segment = [](int, double t0, double t1, double rate, double& v, double& dv) {
            v = rate * (t1 - t0);
            dv = t1 - t0;
        };
        for (int i = 0; i < market.m_Count; ++i) {
            double df = 0;
            double rate = 0;
            if (!BootstrapStep(market, *this, i, m_Factors.back(), 0.03, df, rate, err, segment)) return false;
            AddNode(market.m_Maturities[static_cast<std::size_t>(i)], df, rate);
        }
        return true;
    }
    bool BuildFromDiscountFactors(const std::vector<double>& times, const std::vector<double>& factors,
                                  std::string& err) override {
        for (std::size_t k = 0; k < times.size(); ++k) {
            if (!(times[k] > m_Times.back()) || !(factors[k] > 0)) {
                err = "TEST_FLAT_FORWARD: times must ascend from 0 and factors be positive";
                return false;
            }
            AddNode(times[k], factors[k], -std::log(factors[k] / m_Factors.back()) / (times[k] - m_Times.back()));
        }
        return true;
    }
    bool BuildFromParameters(const PropertyTable& table, std::string& err) override {
        const PropertyVector* rate = table.Find("Rate");
        if (rate == nullptr || rate->empty()) {
            err = "TEST_FLAT_FORWARD: no Rate";
            return false;
        }
        AddNode(1, std::exp(-rate->front().GetDouble()), rate->front().GetDouble());
        return true;
    }
    bool DiscountFactor(double t, double& out, std::string& err) const override {
        if (m_Rates.empty()) {
            if (t != 0) err = "TEST_FLAT_FORWARD: no curve beyond 0 yet";
            out = 1;
            return t == 0;
        }
        std::size_t k = 1;
        while (k + 1 < m_Times.size() && t > m_Times[k]) ++k;
        out = m_Factors[k - 1] * std::exp(-m_Rates[k - 1] * (t - m_Times[k - 1]));
        return true;
    }
    bool GetParametersTable(PropertyTable& table, std::string& err) const override {
        TestMethod::GetParametersTable(table, err);
        for (std::size_t k = 1; k < m_Times.size(); ++k) {
            table.At("Time").emplace_back(m_Times[k]);
            table.At("DiscountFactor").emplace_back(m_Factors[k]);
        }
        return true;
    }

private:
    void AddNode(double time, double factor, double rate) {
        m_Times.push_back(time);
        m_Factors.push_back(factor);
        m_Rates.push_back(rate);
    }

    std::vector<double> m_Times{0.0};
    std::vector<double> m_Factors{1.0};
    std::vector<double> m_Rates;  // the rate of the segment ending at node k + 1
};

class NodesMethod final : public TestMethod {
public:
    bool BuildFromDiscountFactors(const std::vector<double>& times, const std::vector<double>& factors,
                                  std::string&) override {
        m_Times = times;
        m_Factors = factors;
        return true;
    }
    bool DiscountFactor(double t, double& out, std::string& err) const override {
        if (m_Times.empty()) {
            err = "TEST_NODES: no nodes";
            return false;
        }
        std::size_t nearest = 0;
        for (std::size_t k = 1; k < m_Times.size(); ++k) {
            if (std::abs(m_Times[k] - t) < std::abs(m_Times[nearest] - t)) nearest = k;
        }
        out = m_Factors[nearest];
        return true;
    }
    bool GetParametersTable(PropertyTable& table, std::string&) const override {
        for (std::size_t k = 0; k < m_Times.size(); ++k) {
            table.At("Time").emplace_back(m_Times[k]);
            table.At("DiscountFactor").emplace_back(m_Factors[k]);
        }
        return true;
    }

private:
    std::vector<double> m_Times;
    std::vector<double> m_Factors;
};

class LinearMethod final : public TestMethod {
public:
    bool DiscountFactor(double t, double& out, std::string&) const override {
        out = 1 - t;
        return true;
    }
};

class NanMethod final : public TestMethod {
public:
    bool DiscountFactor(double, double& out, std::string&) const override {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
};

class SelfMethod final : public TestMethod {
public:
    bool BuildFromParameters(const PropertyTable& table, std::string& err) override {
        const PropertyVector* curve = table.Find("Curve");
        return curve != nullptr && !curve->empty() && GetCurve(curve->front().ToString(), err) != nullptr;
    }
    bool DiscountFactor(double, double& out, std::string&) const override {
        out = 1;
        return true;
    }
};

// Inline, so that the registrations run once in a binary of many test files.
inline const bool kRegisteredFlatForward =
    CurveBuildMethodRegistry::Family::Register<FlatForwardMethod>("TEST_FLAT_FORWARD");
inline const bool kRegisteredNodes = CurveBuildMethodRegistry::Family::Register<NodesMethod>("TEST_NODES");
inline const bool kRegisteredLinear = CurveBuildMethodRegistry::Family::Register<LinearMethod>("TEST_LINEAR");
inline const bool kRegisteredNan = CurveBuildMethodRegistry::Family::Register<NanMethod>("TEST_NAN");
inline const bool kRegisteredSelf = CurveBuildMethodRegistry::Family::Register<SelfMethod>("TEST_SELF");

// The body of a complete "CURVE" object: valued on 15 January 2024, no
// holidays, ACT/365.
inline Object CurveObject(const std::string& name, const std::string& buildMethod) {
    Object o;
    o.m_Name = name;
    o.m_Type = "CURVE";
    o.SetProperty("Currency", {PropertyValue("EUR")});
    o.SetProperty("ValuationDate", {PropertyValue(20240115)});
    o.SetProperty("Cities", {PropertyValue("NUL")});
    o.SetProperty("DiscountBasis", {PropertyValue("ACT/365")});
    o.SetProperty("BuildMethod", {PropertyValue(buildMethod)});
    return o;
}

}  // namespace curve_testing
