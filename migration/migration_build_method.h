// The family of migration build methods: the algorithms that turn the data of
// a migration object into a curve of the survival fraction S(x), the
// probability of not having migrated between age 0 and age x, with S(0) = 1,
// and then answer S(x) and the integrated survival fraction SSF(x), the
// person-years lived from 0 to x per person at age 0.
//
// A method is one class derived from MigrationBuildMethod in its own .cpp
// file, registered by name from a static initialiser:
//
//   const bool kRegistered =
//       RegisterMigrationBuildMethod<ConstantIntensityMigrationBuildMethod>("CONSTANT_INTENSITY");
//
// and given a row in the family's contract test
// (migration/migration_contract_test.cpp). A derived method must supply
// BuildFromSF, DoSF (the query at ages above 0), IsBuilt and
// NotBuiltMessage; the base does the checks every query shares and supplies
// the conversions from probabilities and rates, the refinement passes that make a
// curve reproduce data with gaps or overlaps, and the builds from single-age
// and grouped probabilities.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numeric/node_bootstrap.h"
#include "store/build_method_base.h"
#include "store/method_family.h"
#include "store/object.h"
#include "store/property_value.h"

// Rows of interval data: the probability of migrating within [x, xend) for a
// person present at x, or the migration rate per person-year there. Every
// vector holds n elements; the end ages ascend, a row may start after the
// previous row ended (a gap) or before (an overlap), and only the last row
// may be open (xend = +infinity).
struct MigrationData {
    std::uint32_t n = 0;
    std::vector<double> x;      // start age of each interval, years
    std::vector<double> xend;   // end age of each interval, years
    std::vector<double> use;    // weight of each row (> 0); the builds here do not read it
    std::vector<double> value;  // probability, or rate per person-year
};
// The same record, holding probabilities or rates.
using MigrationProbData = MigrationData;
using MigrationRateData = MigrationData;

// Age groups observed over a period: row i holds the people aged
// [x, x + width) at the start of a period of d = xend - x years, and the
// probability that one of them migrates within the period. They pass through
// the ages [x, xend + width).
struct GroupedProbData {
    std::uint32_t n = 0;
    std::vector<double> x;      // start age of the group
    std::vector<double> xend;   // x + d, d the length of the period
    std::vector<double> width;  // the next group's start minus this one's; +infinity for the last
    std::vector<double> use;
    std::vector<double> prob;
    std::string pcurve;  // handle of the population curve that spreads the groups over single ages
};

class MigrationBuildMethod : public BuildMethodBase {
public:
    // Builds from survival fractions sf at the ends xend of consecutive
    // intervals starting at age 0; an end of +infinity marks an open last
    // interval with openPersonYears person-years lived in it.
    virtual bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                             std::string& err) = 0;
    // Builds from rates; the default is the bootstrap below.
    virtual bool BuildFromMR(const MigrationRateData& data, std::string& err);
    // First survival fractions at the ends of the rows. openLifeExp is the
    // expectation of remaining time at the start of an open row.
    virtual bool MPToSF(const MigrationProbData& data, double openLifeExp, std::vector<double>& xend,
                        std::vector<double>& sf, double& openPersonYears, std::string& err);
    virtual bool MRToSF(const MigrationRateData& data, std::vector<double>& xend, std::vector<double>& sf,
                        double& openPersonYears, std::string& err);
    // One pass that re-anchors each end value on the current curve,
    // rebuilding the curve as it goes.
    virtual bool RefineFromMP(const MigrationProbData& data, double openLifeExp, std::vector<double>& xend,
                              std::vector<double>& sf, double& openPersonYears, std::string& err);
    virtual bool RefineFromMR(const MigrationRateData& data, std::vector<double>& xend, std::vector<double>& sf,
                              double& openPersonYears, std::string& err);
    // Builds from interval probabilities: data contiguous from age 0 are
    // built at once, other data refined until the curve reproduces them.
    virtual bool BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err);
    // Builds from grouped probabilities over a population curve: the default
    // builds by BuildFromMP from the probabilities of the intervals between
    // the groups' starts, corrected by Newton steps until the curve
    // reproduces every group's probability; it ignores openLifeExp.
    virtual bool BuildFromGP(const GroupedProbData& data, double openLifeExp, std::string& err);
    // The one query of a built curve: S = S(x) and SSF = the integral of S
    // from 0 to x; at +infinity SSF is the whole area under the curve. Shared
    // answers come first: an age that is not a number fails with "Err: Age is
    // not a number in the migration curve."; below 0 S = SSF = 0 and at 0
    // S = 1, SSF = 0 (built or not); a method not built fails with
    // NotBuiltMessage(). DoSF answers the rest.
    bool SF(double x, double& S, double& SSF, std::string& err) const;
protected:
    MigrationBuildMethod() = default;
    MigrationBuildMethod(const MigrationBuildMethod&) = default;
    MigrationBuildMethod& operator=(const MigrationBuildMethod&) = default;

    // SF of a built method at an age x > 0 (+infinity included).
    virtual bool DoSF(double x, double& S, double& SSF, std::string& err) const = 0;

    // The default builds, callable by name from a derived class that
    // overrides the virtual one.
    bool BootstrapFromMR(const MigrationRateData& data, std::string& err);
    bool BootstrapFromMP(const MigrationProbData& data, double openLifeExp, std::string& err);
    bool BootstrapFromGP(const GroupedProbData& data, std::string& err);

    // BuildFromSF that remembers the end values it built from, so that a
    // bootstrap can tell whether the curve left built matches its final
    // values. The default refinement passes build through it.
    bool BuildFromNodes(const std::vector<double>& xend, const std::vector<double>& sf, double openPersonYears,
                        std::string& err);

private:
    BuiltNodes m_Built;
};

// Shared checks of the inputs of the builds; where names the operation in the
// message.
// Every vector holds data.n values; start ages are finite and not negative,
// each row ends after it starts, the end ages ascend, and only the last row
// may end at +infinity.
bool CheckMigrationData(const MigrationData& data, const std::string& where, std::string& err);
// As CheckMigrationData, and every finite row's probability is a number in [0, 1).
bool CheckMigrationProbData(const MigrationProbData& data, const std::string& where, std::string& err);
// As CheckMigrationData, and every rate is a finite number, 0 or more; an open
// row's rate is positive (its person-years are S / rate).
bool CheckMigrationRateData(const MigrationRateData& data, const std::string& where, std::string& err);
// Survival-fraction nodes: the same number of end ages and fractions, at
// least one; end ages finite, positive and ascending (only the last may be
// +infinity); fractions at finite ends positive and finite.
bool CheckSFNodes(const std::vector<double>& xend, const std::vector<double>& sf, const std::string& where,
                  std::string& err);
// Rows contiguous from age 0: x[0] = 0 and each x[i] = xend[i-1] (n >= 1).
bool IsContiguousFromZero(const MigrationData& data);
// The rows of the consecutive intervals from age 0 to each end age xend[i]
// with the probabilities 1 - sf[i] / sf[i-1] (sf[-1] = 1) and use 1, for the
// fitting methods' BuildFromSF; a last end of +infinity is dropped. Vectors of
// different lengths fail, naming where.
bool ProbabilitiesFromSF(const std::vector<double>& xend, const std::vector<double>& sf, const std::string& where,
                         MigrationProbData& data, std::string& err);
// The single-year rows [k, k + 1), k = 0 .. q.size() - 1, with the
// probabilities q and use 1: the record of a fitted one-year schedule.
MigrationProbData SingleYearRows(const std::vector<double>& q);

// The migration build methods by exact, case-sensitive name.
using MigrationBuildMethodFamily = MethodFamily<MigrationBuildMethod>;
inline NameRegistry<MigrationBuildMethod>& MigrationBuildMethodRegistry() {
    return MigrationBuildMethodFamily::Registry();
}

template <class Method>
bool RegisterMigrationBuildMethod(const std::string& name,
                                  const SourceSite& where = SourceSite::current()) {
    return MigrationBuildMethodFamily::Register<Method>(name, where);
}

// A new method of the class registered under name with the given extra info,
// or null when the name is not registered.
inline std::unique_ptr<MigrationBuildMethod> CreateMigrationBuildMethod(const std::string& name,
                                                                        const std::vector<PropertyValue>& extraInfo) {
    return MigrationBuildMethodFamily::CreateWithExtraInfo(name, extraInfo);
}
