// Penalised B-spline smoother (P-spline): least squares on a B-spline basis
// with a penalty of lambda times the squared differences of order d of
// neighbouring coefficients; lambda given, or chosen by minimising BIC, AIC
// or GCV.
#pragma once

#include <string>
#include <vector>

#include "numeric/bspline.h"

// Use: construct, set knots, optionally set tolerance and criterion, fit,
// evaluate. Every fit replaces the coefficients and the criteria.
class PSpline {
public:
    // Degree 3, difference order 2.
    PSpline();
    PSpline(int degree, int diffOrder);

    // Builds the basis (end breakpoints of full multiplicity, interior ones
    // simple) and resets the coefficients to zero; the basis's messages.
    bool SetKnots(const std::vector<double>& breakpoints, std::string& message);
    // The breakpoints a + i (b - a) / count, i = 0 .. count.
    bool SetUniformKnots(double a, double b, int count, std::string& message);
    // Relative tolerance of the search for lambda; "MinTol <= 0.0".
    bool SetMinTol(double tol, std::string& message);
    // 0 BIC, 1 AIC, 2 GCV; "Unsupported InfoType: " and the type otherwise.
    bool SetInfoType(int type, std::string& message);

    // Fit with the penalty lambda (finite; 0 is plain least squares).
    bool FitFixed(const std::vector<double>& x, const std::vector<double>& y, double lambda,
                  std::string& message);
    // Fit with lambda >= 0 minimising the criterion: downhill bracketing from
    // 0 and 1, then golden-section search to the set tolerance; lambda 0 when
    // the criterion rises from 0 on. Fails with a message where a criterion
    // met in the search is undefined (residual sum of squares 0, or n at most
    // the effective dimension), or where a fit fails, instead of comparing
    // -inf or NaN; also when the criterion still falls after 100 bracketing
    // steps. At its 200-step limit the golden-section search keeps the best
    // penalty found.
    bool FitAuto(const std::vector<double>& x, const std::vector<double>& y,
                 std::string& message);

    // The fitted spline at x (0 outside the breakpoints).
    bool Value(double x, double& value, std::string& message) const;
    // A second evaluation entry that is not provided: always fails with
    // "Value not yet implemented".
    bool ValueStub(double x, double& value, std::string& message) const;

    const std::vector<double>& GetCoefficients() const { return m_Coef; }
    // The penalty of the last fit, its effective dimension trace(A+ B'B) and
    // its criteria, all from the residual sum of squares of the data (a fixed
    // fit reports them as computed: -inf or NaN where they are undefined).
    double GetLambda() const { return m_Lambda; }
    double GetEffectiveDimension() const { return m_EffectiveDimension; }
    double GetGcv() const { return m_Gcv; }
    double GetAic() const { return m_Aic; }
    double GetBic() const { return m_Bic; }
    const BSplines& GetBasis() const { return m_Basis; }

private:
    bool Prepare(const std::vector<double>& x, const std::vector<double>& y,
                 std::string& message);
    // The fit by the SVD of B'B + lambda D'D: the fit that FitFixed and the
    // end of FitAuto give.
    bool Fit(double lambda, std::string& message);
    // A trial fit of the penalty search: by the banded LDL' factors of
    // B'B + lambda D'D and the elements of its inverse within the band,
    // O(count b^2), the same to rounding; by the SVD where the band is not
    // positive definite, or too ill conditioned for its solution to agree
    // with the SVD's.
    bool TrialFit(double lambda, std::string& message);
    bool BandedFit(double lambda);
    // The residual sum of squares of the data for these coefficients.
    double ResidualSquares(const std::vector<double>& coef) const;
    void SetFit(double lambda, std::vector<double> coef, double ed);
    // The chosen criterion at lambda (a trial fit); fails where the fit
    // fails or the criteria of the fit are undefined.
    bool Criterion(double lambda, double& value, std::string& message);
    bool CriteriaDefined(std::string& message) const;
    bool SearchPenalty(std::string& message);

    int m_InfoType = 0;
    int m_Degree = 3;
    int m_DiffOrder = 2;
    double m_MinTol = 0.01;
    BSplines m_Basis;
    int m_N = 0;
    std::vector<double> m_Coef;
    // Data of the last Prepare, kept for the residual sum of squares of each
    // fit: the basis matrix B by its non-zero runs (row p holds m_RowWidth
    // values from column m_RowStart[p]) and y.
    std::vector<int> m_RowStart;
    int m_RowWidth = 0;
    std::vector<double> m_BRows;
    std::vector<double> m_Y;
    std::vector<std::vector<double>> m_BtB;
    std::vector<double> m_Bty;
    std::vector<std::vector<double>> m_DtD;
    // The half-bandwidth of B'B + lambda D'D.
    int m_Band = 0;
    double m_Lambda = 0.0;
    double m_EffectiveDimension = 0.0;
    double m_Rss = 0.0;
    double m_Gcv = 0.0;
    double m_Aic = 0.0;
    double m_Bic = 0.0;
};
