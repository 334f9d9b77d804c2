// Survival interpolation in the manner of Elandt-Johnson: a polynomial of
// degree five through six neighbouring survival nodes below age 75 and
// Gompertz laws at the old ages. Both methods take survival-fraction nodes
// (ascending ages above 0, the last possibly +infinity with openYears the
// person-years beyond the last finite node) and build from death rates and
// probabilities through the base bootstrap.
//
// - "ELANDT_JOHNSON" (ElandtJohnson2MortBuildMethod) keeps the pieces: one
//   quintic per node interval up to the first node at 75 or above, one
//   Gompertz tail per node interval from there on (the last capped), and
//   person-years integrated piece by piece.
// - "OLD_ELANDT_JOHNSON" (ElandtJohnsonMortBuildMethod) samples the pieces at
//   whole years up to age 110 and hands those nodes to a hybrid-force curve.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mortality/gompertz_tail.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"

inline constexpr double kElandtJohnsonOldAge = 75.0;

// Six interpolation nodes of a quintic.
struct QuinticPoints {
    std::vector<double> x;
    std::vector<double> s;
};

class ElandtJohnson2MortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // The death-rate bootstrap starts from the nodes of a hybrid-force curve.
    bool InitSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                      double& openYears, std::string& err) override;
    bool IsBuilt() const override { return !m_Middle.empty(); }
    std::string NotBuiltMessage() const override { return "Mortality curve has not yet been built"; }

    // Counts of the pieces of the last build.
    std::size_t MiddleSegmentCount() const { return m_Middle.size(); }
    std::size_t OldSegmentCount() const { return m_Old.size(); }
    double OldAgeStart() const { return m_OldStart; }

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    struct Middle {
        QuinticPoints points;
        double years = 0.0;  // person-years from 0 to the segment's start
    };
    struct Old {
        Gompertz tail;
        double years = 0.0;
    };

    bool PolySurvFracInt(const QuinticPoints& points, double a, double b, double& years, std::string& err) const;

    std::vector<double> m_Starts;  // 0, xend[0], ..., xend[k]
    std::vector<Middle> m_Middle;
    double m_OldStart = 0.0;
    std::vector<double> m_OldStarts;
    std::vector<Old> m_Old;
};

class ElandtJohnsonMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    // "Mortality curve has not yet been built" before the first build that
    // reached the inner curve; after it, the inner curve's own answer.
    bool IsBuilt() const override { return m_Curve != nullptr; }
    std::string NotBuiltMessage() const override { return "Mortality curve has not yet been built"; }

protected:
    // The inner curve's answer.
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    std::unique_ptr<HybridForceMortBuildMethod> m_Curve;
};

// The six nodes for the interval ending at node i (nFinite finite nodes):
// the origin (0, 1) and nodes 0 .. 4 near the start when useOrigin, else
// nodes 0 .. 5; the interval in the middle of nodes i - 3 .. i + 2; the last
// six near the end. prefix names the caller in the message.
bool QuinticNodes(const std::vector<double>& xend, const std::vector<double>& sf, std::size_t nFinite,
                  std::size_t i, bool useOrigin, const std::string& prefix, QuinticPoints& points,
                  std::string& err);
