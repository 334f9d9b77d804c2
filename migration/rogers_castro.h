// "ROGERS_CASTRO": a migration curve from the thirteen-parameter
// Rogers-Castro schedule, fitted to the interval probabilities of a
// migration object or taken from a parameter table. The schedule's one-year
// values at the whole ages 0 .. L - 1 (L = the larger of 90 and the data's
// last end) give survival fractions at 1 .. L, from which an owned
// "HYBRID_INTENSITY" curve answers every query.
//
// Extra info, "KEY=value" elements (keys in any case):
//   A1 .. C               start value of a parameter (not negative)
//   FITA1 .. FITC         the parameter is fitted unless the value is 0
//   FITCHILDHOOD, FITLABOUR, FITRETIRE, FITELDERLY   the same for a component
//   ERRTYPE               ABS (default), REL, NORMAL, POISSON, BINOMIAL
//   MODELTYPE             UNSCALED (default) or SCALED
//   PCURVE                handle of a population curve weighting each row by
//                         its population aged x to x + 1
//   SIGLEV, LRFIT         likelihood-ratio selection of the retirement and
//                         elderly components at that level
//   PARAMS                13 start values "A1|Alpha1|A2|Alpha2|Mu2|Lambda2|
//                         A3|Alpha3|Mu3|Lambda3|A4|Alpha4|C"
#pragma once

#include <array>
#include <string>
#include <vector>

#include "migration/hybrid_intensity.h"
#include "migration/migration_build_method.h"
#include "migration/rogers_castro_model.h"

// The order of the parameter table and of PARAMS.
extern const std::array<int, kRcParamCount> kRogersCastroTableOrder;

class RogersCastroMigrationBuildMethod : public MigrationBuildMethod {
public:
    // Probabilities of the consecutive intervals from 0 to each finite end;
    // a last end of +infinity is dropped.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
    // Fits the schedule to at least 13 finite rows (an open last row is
    // dropped: the schedule has no probability for an endless interval),
    // by RogersCastroModel::FitOrReduce, or FitWithTests under LRFIT.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;
    bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err) override;
    // The schedule's curve answers.
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }
    // "A1", "Alpha1", ..., "C" in the PARAMS order, then "SSE".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Reads the thirteen entries (SSE becomes 0) and builds the curve to age 90.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // Applies the extra-info elements to model and to this method; stops at
    // the first failure, leaving the earlier elements applied.
    bool ParseExtraInfo(const std::vector<PropertyValue>& elements, RogersCastroModel& model, std::string& err);
    // The final curve from the parameters, to the whole age trunc(maxAge).
    // A one-year value outside [0, 1) fails, naming the age.
    bool BuildCurve(const RogersCastroParams& params, double maxAge, std::string& err);

    const RogersCastroParams& Params() const { return m_Params; }
    double SSE() const { return m_SSE; }

    // The highest age a curve is built to.
    static constexpr double kMaxCurveAge = 1000.0;

protected:
    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;

private:
    bool ApplyParams(const std::string& value, RogersCastroModel& model, std::string& err);

    RogersCastroParams m_Params{};
    double m_SSE = 0.0;
    bool m_UsePCurve = false;
    std::string m_PCurveHandle;
    bool m_LRFit = false;
    HybridIntensityMigrationBuildMethod m_Curve;
};
