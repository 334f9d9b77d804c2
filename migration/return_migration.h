// Calibration of single-year return-migration probabilities from a one-year
// migration object and observed multi-year migration probabilities.
//
// The return probability at the whole ages d = 0 .. MaxAge is modelled as
// r(d) = s(d) exp(sum_k B_k(d) a_k), a B-spline deviation from a standard
// schedule s. The away recursion (one_year_migration.h) with the one-year
// probabilities q predicts each row's multi-year probability M_i; the
// coefficients a maximise the Poisson-type likelihood sum w_i (P_i ln M_i -
// M_i) less a difference penalty lambda |D a|^2, by MaxIts scoring steps,
// with lambda given (PENALTY >= 0) or chosen by AIC or BIC. The fitted r(d)
// become a "HYBRID_INTENSITY" curve.
//
// Extra info, "KEY=value" elements (keys in any case):
//   MINAGE, MAXAGE, KNOTSPACING  automatic knots MinAge, MinAge + spacing, ...,
//                                MaxAge (defaults 0, 90, 3)
//   KNOTS=k0|k1|...              given knots; MaxAge becomes the last
//   DEGREE (1), ORDER (1)        B-spline degree, penalty difference order
//   PENALTY (-1: choose), INFOTYPE (BIC or AIC), MAXITS (5)
//   STANDARD                     a flat standard (1.0) or a MIGRATION handle
//   PCURVE                       a flat population per row (3000) or a PCURVE handle
//   ONEYEARPCURVE                a flat one-year population or a PCURVE handle,
//                                which scales down the weights of rows whose
//                                one-year probabilities carry much of their
//                                variance; none by default
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "migration/hybrid_intensity.h"
#include "migration/migration_build_method.h"
#include "migration/spline_settings.h"
#include "store/extra_info.h"
#include "store/property_value.h"

class ReturnMigrationCalibrator {
public:
    ReturnMigrationCalibrator() = default;

    bool SetExtraInfo(const std::vector<PropertyValue>& elements);
    // Reads the multi-year object's StartAge-EndAge rows, prepares and fits,
    // and builds the return curve.
    bool Calibrate(const std::string& multiYearHandle, const std::string& oneYearHandle, std::string& err);
    // 1 - S(x + n) / S(x) of the return curve.
    bool ReturnProb(double x, double n, double& out, std::string& err) const;
    // The ages 0 .. MaxAge and the fitted single-year return probabilities.
    bool GetReturnGrid(std::vector<double>& ages, std::vector<double>& probs) const;
    // The extra info, the one-year and standard probabilities, the weights
    // and the basis, for the rows already read.
    bool Prepare(std::string& err);
    bool SetMinAge(double value, std::string& err);
    bool SetMaxAge(double value, std::string& err);
    bool SetOneYearHandle(const std::string& handle);

    // The whole-age range a calibration accepts and the most knots.
    static constexpr int kMaxAgeLimit = kMaxSplineAge;
    static constexpr int kMaxKnots = kMaxSplineKnots;

    double Penalty() const { return m_Settings.penalty; }
    int MaxAge() const { return m_Settings.maxAge; }
    const std::vector<double>& Knots() const { return m_Settings.knots; }
    const std::vector<double>& Weights() const { return m_W; }
    // The breakpoints of the basis, between Prepare and the end of Calibrate.
    std::vector<double> Breakpoints() const { return m_Basis.breakpoints; }
    int Degree() const { return m_Settings.degree; }
    int PenaltyOrder() const { return m_Settings.penaltyOrder; }
    int InfoType() const { return m_Settings.infoType; }
    int MaxIts() const { return m_Settings.maxIts; }

private:
    struct FitResult {
        std::vector<double> coefficients;
        double deviance = 0.0;
        double dimension = 0.0;
    };

    bool ReadRows(const std::string& multiYearHandle, std::string& err);
    bool ParseExtraInfo(std::string& err);
    bool ReadOneYearProbs(std::string& err);
    bool ReadStandardProbs(std::string& err);
    bool ReadWeights(std::string& err);
    bool AdjustWeights(std::string& err);
    bool BuildBasis(std::string& err);
    // The mean over rows of 2 (1 - P/M0) / (n - 1), M0 without return.
    bool InitialReturnLevel(double& r0, std::string& err) const;
    // The whole ages [a, b) of row i.
    void Years(std::size_t i, int& a, int& b) const;
    bool Fit(double lambda, FitResult& result, std::string& err) const;
    double Criterion(const FitResult& fit) const;
    bool ChoosePenalty(double& lambda, std::string& err) const;
    bool BuildCurve(const std::vector<double>& coefficients, std::string& err);

    std::vector<PropertyValue> m_ExtraInfo;
    std::string m_OneYearHandle;
    std::vector<double> m_Q;  // q(d), d = 0 .. MaxAge
    HandleOrNumberValue m_OneYearPop{true, 0.0, ""};
    std::vector<double> m_P;  // observed multi-year probability of each row
    std::vector<double> m_X;
    std::vector<double> m_Xend;
    int m_RowCount = 0;
    mutable int m_FitRowCount = 0;
    HandleOrNumberValue m_Standard{true, 1.0, ""};
    std::vector<double> m_S;  // s(d)
    HandleOrNumberValue m_Pop{true, 3000.0, ""};
    std::vector<double> m_W;
    std::vector<double> m_Coefficients;
    MigrationData m_Grid;
    SplineSettings m_Settings;  // defaults: ages 0 .. 90, spacing 3, degree 1, order 1, penalty -1, BIC, 5 steps
    WholeAgeBasis m_Basis;      // between Prepare and the end of Calibrate
    HybridIntensityMigrationBuildMethod m_Curve;
};
