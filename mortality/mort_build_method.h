// The family of mortality build methods: the algorithms that turn the data
// of a mortality object into a survival curve l(x) with l(0) = 1, and then
// answer l(x) and the person-years lived from 0 to x for any age x.
//
// A method is one class derived from MortBuildMethod in its own .cpp file,
// registered by name from a static initialiser:
//
//   const bool kRegistered = RegisterMortBuildMethod<ConstantForceMortBuildMethod>("CONSTANT_FORCE");
//
// so that a new method needs no change anywhere else but its row in the
// family's contract test (mortality/mortality_contract_test.cpp).
//
// The public queries and builds do the checks every method shares and then
// call the method's protected implementation: a method supplies DoSF (for
// ages above 0), IsBuilt and NotBuiltMessage, BuildFromSF, and overrides
// DoBuildFromDR or DoBuildFromDP where it does not use the bootstrap.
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

// Rows of death rates or death probabilities by age interval, as the curve
// objects hand them to a build. Every vector holds n elements; x ascends,
// a row may start after the previous row's end (a gap left by a dropped
// row), and only the last row may be open (xend = +infinity).
struct MortData {
    std::uint32_t n = 0;
    std::vector<double> x;      // start age of each interval, years
    std::vector<double> xend;   // end age of each interval, years
    std::vector<double> use;    // weight of each row (> 0)
    std::vector<double> value;  // central death rate m per year, or death probability q
};

// The record of a "LifeTable" subtable (built by the life-table reader).
struct LifeTable;

// The answer of a survival query at one age: l(x) and the person-years lived
// from 0 to x per birth.
struct SurvivalPoint {
    double sf = 0.0;
    double cumYears = 0.0;
};

class MortBuildMethod : public BuildMethodBase {
public:
    // Builds from survival-fraction nodes: ascending node ages xend (the last
    // may be +infinity, where sf is 0), sf = l at each node, and openYears =
    // person-years lived beyond the last finite node in the same radix.
    virtual bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                             std::string& err) = 0;
    // Builds from central death rates: the record's sizes are checked
    // (CheckMortData), then DoBuildFromDR builds.
    bool BuildFromDR(const MortData& data, std::string& err);
    // First survival-fraction nodes from death probabilities; openLifeExp is
    // the expectation of life at the start of the open interval.
    virtual bool InitSFFromDP(const MortData& data, double openLifeExp, std::vector<double>& xend,
                              std::vector<double>& sf, double& openYears, std::string& err);
    // First survival-fraction nodes from death rates.
    virtual bool InitSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                              double& openYears, std::string& err);
    // One refinement sweep that moves the nodes toward the data, rebuilding
    // the curve as it goes.
    virtual bool RefineSFFromDP(const MortData& data, double openLifeExp, std::vector<double>& xend,
                                std::vector<double>& sf, double& openYears, std::string& err);
    virtual bool RefineSFFromDR(const MortData& data, std::vector<double>& xend, std::vector<double>& sf,
                                double& openYears, std::string& err);
    // Builds from death probabilities: CheckMortData, then DoBuildFromDP.
    bool BuildFromDP(const MortData& data, double openLifeExp, std::string& err);
    virtual bool BuildFromLifeTable(const LifeTable& table, std::string& err);
    // The one query of a built curve: sf = l(x), cumYears = the integral of
    // l from 0 to x (person-years per birth). At +infinity cumYears is the
    // expectation of life at birth. Shared answers come first: an age that
    // is not a number fails with "Err: Age is not a number."; below birth
    // l = 0 and at birth l = 1, with no years lived (built or not); a method
    // not built fails with NotBuiltMessage(). DoSF answers the rest.
    bool SF(double x, double& sf, double& cumYears, std::string& err) const;
    // SF at two ages, with the answers and the message of SF(x0) followed by
    // SF(x1); when both ages are above birth, DoSFPair answers both with one
    // virtual call, the built check included.
    bool SFPair(double x0, double x1, SurvivalPoint& at0, SurvivalPoint& at1, std::string& err) const {
        // x > 0 is false for NaN, so both ages pass the age checks here.
        if (x0 > 0.0 && x1 > 0.0) return DoSFPair(x0, x1, at0, at1, err);
        return SF(x0, at0.sf, at0.cumYears, err) && SF(x1, at1.sf, at1.cumYears, err);
    }
protected:
    MortBuildMethod() = default;
    MortBuildMethod(const MortBuildMethod&) = default;
    MortBuildMethod& operator=(const MortBuildMethod&) = default;

    // SF of a built method at an age x > 0 (+infinity included).
    virtual bool DoSF(double x, double& sf, double& cumYears, std::string& err) const = 0;
    // SF at two ages x0, x1 > 0, built or not: CheckBuilt, then as DoSF(x0)
    // then DoSF(x1) answer; a method overrides it where the second age can
    // reuse the first one's work (its interval search), and then makes the
    // built check itself, failing with CheckBuilt's message.
    virtual bool DoSFPair(double x0, double x1, SurvivalPoint& at0, SurvivalPoint& at1, std::string& err) const;
    // The builds behind BuildFromDR and BuildFromDP, on a record whose sizes
    // agree; the defaults are the bootstraps below.
    virtual bool DoBuildFromDR(const MortData& data, std::string& err);
    virtual bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err);

    // The default operations, callable by name from a derived class that
    // overrides the virtual one. They expect a record CheckMortData accepts.
    bool BootstrapFromDR(const MortData& data, std::string& err);
    bool BootstrapFromDP(const MortData& data, double openLifeExp, std::string& err);

    // BuildFromSF that remembers the nodes it built, so that the bootstrap
    // can tell whether the curve left built matches its final nodes. The
    // default refinement sweeps build through it.
    bool BuildFromNodes(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                        std::string& err);

private:
    BuiltNodes m_Built;
};

// Every vector of data holds data.n elements; else a message.
bool CheckMortData(const MortData& data, std::string& err);
// The rate of an open row must be positive: the person-years lived in the
// open interval are l(start) / m, infinite for m = 0 and negative below.
bool CheckOpenRate(const MortData& data, std::string& err);
// A closed last row (no open interval after it) needs deaths: the curves
// that go on beyond it at its rate or slope would live for ever. Its rate or
// probability must not be 0.
bool CheckClosedLastRow(const MortData& data, std::string& err);
// A closed curve whose l does not fall over its last interval, to lastAge,
// while l > 0 there: the curves that go on beyond at that interval's force
// would live for ever. A probability too small to move l in double
// precision (5e-52) passes CheckClosedLastRow and ends here.
bool CheckClosedCurveFalls(double lastAge, double lBefore, double lastL, std::string& err);
// Rows contiguous from age 0: x[0] = 0 and each x[i] = xend[i-1] (true for no rows).
bool IsContiguousFromZero(const MortData& data);

// The mortality build methods by exact, case-sensitive name.
using MortBuildMethodFamily = MethodFamily<MortBuildMethod>;
inline NameRegistry<MortBuildMethod>& MortBuildMethodRegistry() { return MortBuildMethodFamily::Registry(); }

template <class Method>
bool RegisterMortBuildMethod(const std::string& name,
                             const SourceSite& where = SourceSite::current()) {
    return MortBuildMethodFamily::Register<Method>(name, where);
}

// A new method of the class registered under name with the given extra info,
// or null when the name is not registered.
inline std::unique_ptr<MortBuildMethod> CreateMortBuildMethod(const std::string& name,
                                                              const std::vector<PropertyValue>& extraInfo) {
    return MortBuildMethodFamily::CreateWithExtraInfo(name, extraInfo);
}
