// The migration build methods that fit a parametric schedule
// (migration/schedule_fit.h) to the interval probabilities of a migration
// object, or take its parameters from a parameter table, and answer with the
// schedule's curve: its one-year values at the whole ages 0 .. L - 1 (L the
// larger of 90 and the data's last end, 90 from a table) give survival
// fractions at 1 .. L, from which an owned "HYBRID_INTENSITY" curve answers
// every query.
//
// A method is one class derived from ScheduleMigrationBuildMethod that hands
// the base its law and its form (names, counts, keys and tables). The extra
// info, "KEY=value" elements (keys in any case):
//   parameter names       start value of that parameter ("A1=0.02")
//   FIT + name            the parameter is fitted unless the value is 0
//   FIT + component       the same for a component (FITCHILDHOOD, ...)
//   ERRTYPE               the error measure (ABS by default)
//   MODELTYPE             UNSCALED (default) or SCALED
//   PCURVE                handle of a population curve weighting each row by
//                         its population aged x to x + 1
//   SIGLEV, LRFIT         likelihood-ratio selection of the tested components
//                         at that level (default 0.05)
//   PARAMS                every start value, "|"-separated in the table's order
//   PARAMOBJ              handle of a migration object whose parameter table
//                         gives the starts it holds (C excepted)
// as the form allows. A row ending at +infinity is dropped before the count,
// the fit and the maximum age: the schedule has no probability for an endless
// interval.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "migration/hybrid_intensity.h"
#include "migration/migration_build_method.h"
#include "migration/schedule_fit.h"

struct ScheduleMethodForm {
    const char* name;          // the registered name, heading the curve's messages
    const char* sfCountName;   // heads the count message of BuildFromSF ...
    const char* mpCountName;   // ... and of BuildFromMP: NAME + ": number of points less than " + count
    int minimumPoints;
    const char* gpMessage;     // the failure of BuildFromGP
    std::vector<int> table;    // the parameters of the table, in its order (and in PARAMS)
    std::vector<int> keys;     // the parameters with a start key and a FIT key
    bool componentKeys;        // FIT + each component of the law
    bool modelType;            // MODELTYPE
    bool tests;                // SIGLEV and LRFIT
    bool params;               // PARAMS
    bool paramObj;             // PARAMOBJ
    bool readsTable;           // SetParametersTable builds the curve (otherwise the base's refusal)
    bool tableResetsSSE;       // a table read sets SSE to 0; otherwise SSE keeps the last fit's
    const char* curveAdvice;   // ends the one-year message: "... the schedule needs " + advice
};

class ScheduleMigrationBuildMethod : public MigrationBuildMethod {
public:
    // Probabilities of the consecutive intervals from 0 to each finite end;
    // a last end of +infinity is dropped.
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                     std::string& err) override;
    bool BuildFromMR(const MigrationRateData& data, std::string& err) override;
    // Fits the schedule to the closed rows by FitOrReduce, or FitWithTests
    // under LRFIT; openLifeExp and the rows' use are not read. A refused
    // build leaves the parameters and the curve as they were.
    bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) override;
    bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err) override;
    // The schedule's curve answers.
    bool IsBuilt() const override { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const override { return m_Curve.NotBuiltMessage(); }
    // The form's table order, then "SSE".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Reads the table's parameters (every entry a finite number) and builds
    // the curve to age 90.
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // Applies the extra-info elements to model and to this method; stops at
    // the first failure, leaving the earlier elements applied.
    bool ReadExtraInfo(const std::vector<PropertyValue>& elements, ScheduleFit& model, std::string& err);
    // The final curve from the parameters (the law's order), to the whole
    // age trunc(maxAge) (at most kMaxCurveAge); the model type of the extra
    // info applies. A one-year value outside [0, 1) fails, naming the age.
    bool BuildCurve(std::span<const double> params, double maxAge, std::string& err);

    // The parameters of the last build, in the law's order (0 before one).
    const std::vector<double>& Parameters() const { return m_Params; }
    template <std::size_t N>
    std::array<double, N> ParametersAs() const {
        std::array<double, N> p{};
        std::copy_n(m_Params.begin(), std::min(N, m_Params.size()), p.begin());
        return p;
    }
    double SSE() const { return m_SSE; }

    // The highest age a curve is built to.
    static constexpr double kMaxCurveAge = 1000.0;

protected:
    // law and form are constants that outlive the method.
    ScheduleMigrationBuildMethod(const ScheduleLaw& law, const ScheduleMethodForm& form);

    bool DoSF(double x, double& S, double& SSF, std::string& err) const override;
    // Settings of a fit beyond the extra info, applied after it.
    virtual void PrepareFit(ScheduleFit& /*model*/) const {}

private:
    bool ApplyParams(const std::string& value, ScheduleFit& model, std::string& err) const;
    bool ApplyParamObj(const std::string& handle, ScheduleFit& model, std::string& err) const;
    // The curve of BuildCurve, built aside.
    bool MakeCurve(std::span<const double> params, double maxAge, HybridIntensityMigrationBuildMethod& curve,
                   std::string& err);

    const ScheduleLaw* m_Law;
    const ScheduleMethodForm* m_Form;
    std::vector<double> m_Params;
    double m_SSE = 0.0;
    bool m_UsePCurve = false;
    std::string m_PCurveHandle;
    bool m_LRFit = false;
    HybridIntensityMigrationBuildMethod m_Curve;
};
