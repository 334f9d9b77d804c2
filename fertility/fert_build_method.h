// The family of fertility build methods: the algorithms that turn observed
// age-specific fertility rates (or a table of model parameters) into a
// continuous age curve, answering the rate f(x) (births per woman per year of
// age) and the cumulative rate F(x) (births per woman below age x).
//
// A method is one class derived from FertBuildMethod in its own .cpp file,
// registered by name from a static initialiser:
//
//   const bool kRegistered = RegisterFertBuildMethod<HybridFertBuildMethod>("HYBRID_FERT");
//
// and given a row in the family's contract test
// (fertility/fertility_contract_test.cpp). The public query does the checks
// every method shares and then calls the method's DoGetFR.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/build_method_base.h"
#include "store/method_family.h"
#include "store/object.h"
#include "store/property_value.h"

// The fertile span a method reports until its build sets its own, years.
inline constexpr double kDefaultFertMinAge = 12.0;
inline constexpr double kDefaultFertMaxAge = 55.0;

// Observed rates as they reach a build: n rows in the order of the source
// table, each vector holding n elements. xend is +infinity for an open
// interval; a row may start after the previous row's end (a gap left by a
// dropped row).
struct FertData {
    int n = 0;
    std::vector<double> x;     // start age of each row, years
    std::vector<double> xend;  // end age of each row, years
    std::vector<double> use;   // weight of each row (> 0)
    std::vector<double> fr;    // observed rate, births per woman per year of age
};

class FertBuildMethod : public BuildMethodBase {
public:
    virtual bool BuildFromFR(const FertData& data, std::string& err) = 0;
    // f = f(x) and F = F(x) of the built curve; x may be +infinity, which
    // gives f = 0 and F = the total. Outputs are written only on success. A
    // method not built fails with NotBuiltMessage(), an age that is not a
    // number with "Err: Age is not a number in the fertility curve."; DoGetFR
    // answers the rest.
    bool GetFR(double x, double& f, double& F, std::string& err) const;
    // The fertile span over which births and the net reproduction rate are
    // integrated: 12 to 55 until a build sets its own.
    double GetMinAge() const { return m_MinAge; }
    double GetMaxAge() const { return m_MaxAge; }

protected:
    FertBuildMethod() = default;
    FertBuildMethod(const FertBuildMethod&) = default;
    FertBuildMethod& operator=(const FertBuildMethod&) = default;

    // GetFR of a built method at an age that is a number.
    virtual bool DoGetFR(double x, double& f, double& F, std::string& err) const = 0;

    double m_MinAge = kDefaultFertMinAge;
    double m_MaxAge = kDefaultFertMaxAge;
};

// The fertility build methods by exact, case-sensitive name.
using FertBuildMethodFamily = MethodFamily<FertBuildMethod>;
inline NameRegistry<FertBuildMethod>& FertBuildMethodRegistry() { return FertBuildMethodFamily::Registry(); }

template <class Method>
bool RegisterFertBuildMethod(const std::string& name,
                             const SourceSite& where = SourceSite::current()) {
    return FertBuildMethodFamily::Register<Method>(name, where);
}

// A new method of the class registered under name, or null.
inline std::unique_ptr<FertBuildMethod> CreateFertBuildMethod(const std::string& name) {
    return FertBuildMethodFamily::Create(name);
}

// The method name and extra-info elements of a "BuildMethod" text (the
// shared build-method parser): "Problem parsing BuildMethod" for an empty
// text or more than one colon.
bool ParseFertBuildMethod(const std::string& text, std::string& name, std::vector<PropertyValue>& extraInfo,
                          std::string& err);

// The rows every build works on: a row [0, +infinity) becomes the default
// span [12, 55); a row [0, e) the year before e, [max(e - 1, 0), e); an open
// row [x, +infinity) with x > 0 one year wide, [x, x + 1). Other rows are
// copied. Never fails.
bool PrepareFertData(const FertData& in, FertData& out, std::string& err);

// Every vector of data holds data.n (>= 0) elements and every row has finite
// ages with its end above its start (after PrepareFertData, an open row
// that starts below 0 stays open and is refused here). Each build checks its
// prepared rows with it.
bool CheckFertData(const FertData& data, std::string& err);

// The rows a build works on: data prepared, then checked. Fails with
// emptyMessage when no row is left, else with CheckFertData's message.
bool PrepareBuildRows(const FertData& data, FertData& rows, const char* emptyMessage, std::string& err);

// Closed single-year rows [first + k, first + k + 1) with use 1 and the
// rates[k]: the record of a curve fitted or smoothed year by year.
FertData SingleYearFertRows(double first, const std::vector<double>& rates);

// The message of a build whose cumulative rates or curve coefficients would
// not be finite numbers (a rate near the largest double times a row's width,
// or a sum of such): "Err: Fertility rate " + the largest rate of rows in
// size + " at age " + its row's start age + " is too large for " + curve +
// ".". rows holds at least one row.
std::string FertRateTooLargeMessage(const FertData& rows, const std::string& curve);

// The message of a build whose curve coefficients would not be finite
// numbers however small the rates, over node ages from to to too close
// together: "Err: The fertility rows from age " + from + " to " + to + " are
// too narrow for " + curve + ".".
std::string FertRowsTooNarrowMessage(double from, double to, const std::string& curve);

// A curve's f and F at an age are refused with "Non-finite fertility rate"
// when either is not a finite number (a law's parameter table far outside
// the range a fit gives).
bool CheckFiniteFertRate(double f, double F, std::string& err);

// f and F outside the nodes X_0 < ... < X_n (n >= 1) of a built curve with
// the cumulative rates SFR at them: below X_0 f = F = 0, past X_n f = 0 and
// F = SFR_n. Otherwise false, with i the interval X_i <= x <= X_{i+1} that
// holds x (X_n belongs to the last). x is not NaN.
bool AnswerOutsideFertNodes(const std::vector<double>& X, const std::vector<double>& SFR, double x, double& f,
                            double& F, std::size_t& i);
