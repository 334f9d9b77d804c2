// "CUBIC_SF": a tension spline of the survival fraction itself through the
// given survival fractions, joined to the childhood component below the
// second data age and, above the last spline age, to the Gompertz tail or
// to a free-standing hybrid-force curve. The spline's end slopes match the
// derivative of l of the neighbouring pieces.
//
// Extra info: "TENSION=t" (> 0, default 0.001), "MAXAGE=a" (> 20, default
// 120: the highest spline age when the hybrid-force tail is used) and
// "FITCHILDHOOD=f" (> 0 fits the childhood part, the default).
#pragma once

#include <string>
#include <vector>

#include "mortality/gompertz_tail.h"
#include "mortality/hybrid_force_curve.h"
#include "mortality/mort_build_method.h"
#include "mortality/nidi_childhood.h"
#include "numeric/tension_spline.h"

class CubicSurvFracMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) override;
    bool IsBuilt() const override { return m_Built; }
    std::string NotBuiltMessage() const override {
        return "CubicSurvFracMortBuildMethod: the curve has not been built.";
    }

    // Reads the keyword elements of the extra info.
    bool SetExtraInfo(std::string& err);

protected:
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const override;

private:
    // BuildFromSF on this object, which a failure leaves half built.
    bool Build(const std::vector<double>& xend, const std::vector<double>& sf, double openYears, std::string& err);
    bool SplineAt(double x, double& sf, double& years, std::string& err) const;

    double m_Tension = 0.001;
    double m_MaxAge = 120.0;
    bool m_FitChildhood = true;  // cleared for good once the childhood check fails
    bool m_GompertzTail = true;

    TensionSpline m_Spline;
    std::vector<double> m_Knots;          // the spline's knots
    std::vector<double> m_KnotIntegrals;  // integral of the spline from its first knot
    Gompertz m_Gompertz;
    HybridForce m_Hybrid;
    NidiChildhood m_Childhood;
    bool m_ChildhoodOn = false;
    bool m_Built = false;

    double m_Xc = 0.0, m_SFc = 1.0, m_DSFc = 0.0, m_Yc = 0.0;   // the join with the childhood part
    double m_Xs = 0.0, m_SFs = 1.0, m_DSFs = 0.0, m_Ys = 0.0;   // the join with the tail
    double m_HybridYearsAtOrigin = 0.0;
};
