/*
 * Builds l(x) from up to three pieces and answers queries for l and the years lived from age 0 to
 * x. Build fixes the outer pieces first, because their slopes at the joins become end conditions
 * of the spline between them, then stores the years lived up to each join. DoSF picks the piece by
 * age and adds that piece's own integral to the stored years, so the cumulative years run on
 * across the joins.
 */
#include "mortality/cubic_sf.h"

#include <cmath>
#include <limits>

#include "numeric/interpolation.h"
#include "store/extra_info.h"

namespace {

const bool kRegistered = RegisterMortBuildMethod<CubicSurvFracMortBuildMethod>("CUBIC_SF");

}  // namespace

// Every value is a number, read before the key is looked up.
bool CubicSurvFracMortBuildMethod::SetExtraInfo(std::string& err) {
    return ExtraInfoReader()
        .Key("TENSION", PositiveNumber(m_Tension, "Tension <= 0.0"))
        .Key("MAXAGE", Number(m_MaxAge, {Above(20.0, "MaxAge <= 20.0")}))
        .Key("FITCHILDHOOD", Number([this](double x, std::string&) {
                 m_FitChildhood = x > 0.0;
                 return true;
             }))
        .NumbersBeforeKeys()
        .Read(m_ExtraInfo, err);
}

bool CubicSurvFracMortBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                               double openYears, std::string& err) {
    // Build overwrites members as it goes and can fail midway, so it works on next and not on this
    // object.
    return BuildOnCopy(*this, [&](CubicSurvFracMortBuildMethod& next) { return next.Build(xend, sf, openYears, err); });
}

bool CubicSurvFracMortBuildMethod::Build(const std::vector<double>& xend, const std::vector<double>& sf,
                                         double openYears, std::string& err) {
    m_Built = false;
    if (!SetExtraInfo(err)) return false;
    if (xend.empty() || xend.size() != sf.size()) {
        err = "Err: CubicSurvFracMortBuildMethod: xend and sf must have the same, non-zero size.";
        return false;
    }
    // Only the last node may be infinite: {1, 5, +inf} gives nf = 2, with the last finite age at
    // nf - 1.
    const std::size_t nf = std::isfinite(xend.back()) ? xend.size() : xend.size() - 1;
    if (nf == 0) {
        err = "Err: CubicSurvFracMortBuildMethod: no finite age.";
        return false;
    }
    // Childhood part below the second data age.
    std::string ignored;
    m_ChildhoodOn = m_FitChildhood && nf >= 2 && m_Childhood.CheckData(xend, sf, ignored);
    if (m_ChildhoodOn) {
        if (!m_Childhood.Fit(xend, sf, err)) return false;
        m_Xc = xend[1];
        m_SFc = sf[1];
        m_Childhood.SurvFracDeriv(m_Xc, m_DSFc, err);
        m_Childhood.IntSurvFrac(0.0, m_Xc, m_Yc, err);
    } else {
        m_FitChildhood = false;
        m_Xc = 0.0;
        m_SFc = 1.0;
        m_DSFc = 0.0;
        m_Yc = 0.0;
    }
    const double xl = xend[nf - 1];
    // A failed check is no failure: it selects the hybrid-force tail.
    m_GompertzTail = m_Gompertz.CheckTail(xend, sf, err) && m_MaxAge >= xl;
    std::size_t g = nf - 1;
    if (m_GompertzTail) {
        m_Gompertz.SetOpenCap(false);
        if (!m_Gompertz.Fit(xend, sf, err, openYears)) return false;
        m_Xs = xl;
        m_SFs = sf[nf - 1];
        m_Gompertz.SurvFracDeriv(m_Xs, m_DSFs, err);
        m_Gompertz.SetOpenCap(true);
    } else {
        // g becomes the last node not above m_MaxAge, or 0 if even the first is above. With ages
        // 1, 5, 10, 20, ..., 100 and MAXAGE=60, g = 7.
        g = 0;
        while (g + 1 < nf && xend[g + 1] <= m_MaxAge) ++g;
        // Node g ends the spline and also starts the tail data, so both pieces meet at it. If all
        // ages lie below m_MaxAge, only one finite node is left here and the hybrid fit can fail
        // for want of a second.
        const std::vector<double> tailX(xend.begin() + static_cast<std::ptrdiff_t>(g), xend.end());
        const std::vector<double> tailS(sf.begin() + static_cast<std::ptrdiff_t>(g), sf.end());
        if (!m_Hybrid.ExtrapFromSF(tailX, tailS, err, openYears)) return false;
        m_Xs = xend[g];
        m_SFs = sf[g];
        double s = 0.0;
        // The hybrid curve counts years from its own origin; its value at the join is kept so that
        // DoSF can subtract it.
        if (!m_Hybrid.SF(m_Xs, s, m_HybridYearsAtOrigin, m_DSFs, err)) return false;
    }
    m_Knots.clear();
    std::vector<double> values;
    if (!m_ChildhoodOn) {
        m_Knots.push_back(0.0);
        values.push_back(1.0);
    }
    // Node 0 lies inside the childhood part, so the spline then starts at node 1, which is m_Xc.
    for (std::size_t i = m_ChildhoodOn ? 1 : 0; i <= g; ++i) {
        m_Knots.push_back(xend[i]);
        values.push_back(sf[i]);
    }
    // Finite ages 1 and 5 with a childhood part and a Gompertz tail leave the single knot 5.
    if (m_Knots.size() < 2) {
        err = "Err: CubicSurvFracMortBuildMethod: the spline needs two ages between the childhood part and the tail.";
        return false;
    }
    TensionSpline spline;
    spline.SetTension(m_Tension);
    if (m_ChildhoodOn) {
        spline.SetLeftSlope(m_DSFc);
    } else {
        spline.SetLeftNatural();
    }
    spline.SetRightSlope(m_DSFs);
    if (!spline.SetData(m_Knots, values, err)) return false;
    m_Spline = spline;
    m_KnotIntegrals.assign(m_Knots.size(), 0.0);
    // Running sums let SplineAt integrate within one interval only.
    for (std::size_t k = 1; k < m_Knots.size(); ++k) {
        double piece = 0.0;
        if (!m_Spline.IntegralValue(static_cast<int>(k - 1), static_cast<int>(k), m_Knots[k], piece, err)) {
            return false;
        }
        m_KnotIntegrals[k] = m_KnotIntegrals[k - 1] + piece;
    }
    m_Ys = m_KnotIntegrals.back() + m_Yc;
    m_Built = true;
    return true;
}

bool CubicSurvFracMortBuildMethod::SplineAt(double x, double& sf, double& years, std::string& err) const {
    int j = 0;
    LocateIndex(m_Knots, x, j);
    const int last = static_cast<int>(m_Knots.size()) - 2;
    // Clamped so that i and i + 1 are both knots: 13 knots give intervals 0 to 11, and the last
    // knot belongs to interval 11.
    const int i = j < 0 ? 0 : (j > last ? last : j);
    double piece = 0.0;
    if (!m_Spline.Value(i, i + 1, x, sf, err) || !m_Spline.IntegralValue(i, i + 1, x, piece, err)) return false;
    years = m_KnotIntegrals[static_cast<std::size_t>(i)] + piece + m_Yc;
    return true;
}

bool CubicSurvFracMortBuildMethod::DoSF(double x, double& sf, double& cumYears, std::string& err) const {
    if (m_ChildhoodOn && x < m_Xc) {
        return m_Childhood.SurvFrac(x, sf, err) && m_Childhood.IntSurvFrac(0.0, x, cumYears, err);
    }
    // Both join ages are answered by the spline, hence the strict comparison above and the
    // inclusive one here.
    if (x <= m_Xs) return SplineAt(x, sf, cumYears, err);
    if (m_GompertzTail) {
        double years = 0.0;
        if (!m_Gompertz.SurvFrac(x, sf, err) || !m_Gompertz.IntSurvFrac(m_Xs, x, years, err)) return false;
        cumYears = m_Ys + years;
        return true;
    }
    double years = 0.0, dsf = 0.0;
    if (!m_Hybrid.SF(x, sf, years, dsf, err)) return false;
    // At m_Xs the last two terms cancel, leaving m_Ys, so the years do not jump at the join.
    cumYears = m_Ys + years - m_HybridYearsAtOrigin;
    return true;
}
