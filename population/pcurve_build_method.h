// The family of population build methods: the algorithms that turn grouped
// numbers of persons into a continuous age curve, answering the density n(x)
// (persons per year of age) and the cumulative number N(x) (persons below
// age x) at any age.
//
// A method is one class derived from PCurveBuildMethod in its own .cpp file,
// registered by name from a static initialiser:
//
//   const bool kRegistered = RegisterPCurveBuildMethod<ConstantDensityPCurveBuildMethod>("CONSTANT_DENSITY");
//
// and given a row in the family's contract test
// (population/population_contract_test.cpp). The public build and query do
// the checks every method shares and then call the method's protected
// DoBuildFromNumbers and DoGetNumber.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/build_method_base.h"
#include "store/method_family.h"
#include "store/object.h"
#include "store/property_value.h"

// Grouped numbers as they reach a build. The four vectors hold m_N elements;
// rows ascend by age, a row may start after the previous row's end (a gap
// left by a dropped row), and only the last row may be open (m_Xend =
// +infinity).
struct PCurveData {
    int m_N = 0;
    std::vector<double> m_X;       // start age of each row, years
    std::vector<double> m_Xend;    // end age of each row, years
    std::vector<double> m_Use;     // weight of each row (> 0)
    std::vector<double> m_Number;  // persons in the row
};

class PCurveBuildMethod : public BuildMethodBase {
public:
    // Checks the record's sizes (CheckPCurveData), then DoBuildFromNumbers.
    bool BuildFromNumbers(const PCurveData& data, std::string& err);
    // density = n(x), cumulative = N(x) of the built curve; x may be
    // +infinity (cumulative is then the whole population). Outputs are
    // written only on success. A method not built fails with
    // NotBuiltMessage(), an age that is not a number with "Err: Age is not a
    // number in the population curve."; DoGetNumber answers the rest.
    bool GetNumber(double x, double& density, double& cumulative, std::string& err) const;
protected:
    PCurveBuildMethod() = default;
    PCurveBuildMethod(const PCurveBuildMethod&) = default;
    PCurveBuildMethod& operator=(const PCurveBuildMethod&) = default;

    // The build, on a record whose sizes agree.
    virtual bool DoBuildFromNumbers(const PCurveData& data, std::string& err) = 0;
    // GetNumber of a built method at an age that is a number.
    virtual bool DoGetNumber(double x, double& density, double& cumulative, std::string& err) const = 0;
};

// Every vector of data holds data.m_N (>= 0) elements; else a message.
// BuildFromNumbers checks every record with it.
bool CheckPCurveData(const PCurveData& data, std::string& err);

// The population build methods by exact, case-sensitive name.
using PCurveBuildMethodFamily = MethodFamily<PCurveBuildMethod>;
inline NameRegistry<PCurveBuildMethod>& PCurveBuildMethodRegistry() { return PCurveBuildMethodFamily::Registry(); }

template <class Method>
bool RegisterPCurveBuildMethod(const std::string& name,
                               const SourceSite& where = SourceSite::current()) {
    return PCurveBuildMethodFamily::Register<Method>(name, where);
}

// A new method of the class registered under name, or null.
inline std::unique_ptr<PCurveBuildMethod> CreatePCurveBuildMethod(const std::string& name) {
    return PCurveBuildMethodFamily::Create(name);
}

// The method name and extra-info elements of a "BuildMethod" text (the
// shared build-method parser): "Problem parsing BuildMethod" for an empty
// text or more than one colon.
bool ParsePCurveBuildMethod(const std::string& text, std::string& name, std::vector<PropertyValue>& extraInfo,
                            std::string& err);

// The exponential tail of an open interval that starts with density and
// holds number persons: its decay rate, so that density e^(-rate (x - start))
// integrates to number. number 0 gives no tail (density 0, rate 1). Fails
// with "Zero density in tail" (density 0, number not) or "Impossible
// exponential tail" (opposite signs).
bool OpenTailRate(double& density, double number, double& rate, std::string& err);
// N(x) - N(start) and n(x) inside such a tail, d = x - start >= 0 (d may be
// +infinity).
double TailNumber(double density, double rate, double d);
double TailDensity(double density, double rate, double d);

// The tail of an open last row, as the methods with a tail keep it: the row
// starts at age and holds number persons; the tail starts there with density
// and decays at rate per year. open is false when the last row is closed.
struct OpenTail {
    bool open = false;
    double age = 0.0;
    double number = 0.0;
    double density = 0.0;
    double rate = 0.0;

    // Starts the tail with startDensity and takes its rate from OpenTailRate;
    // true and nothing changed without an open row.
    bool Start(double startDensity, std::string& err);
    // For x in the tail (x >= age of an open row): true with densityAt = n(x)
    // and cumulative = closedTotal + N(x) - N(age). False elsewhere, nothing written.
    bool Answer(double x, double closedTotal, double& densityAt, double& cumulative) const;
};

// x outside the closed intervals of the ascending nodes (num: persons below
// each node): below the first node (or not located, as NaN) density 0 and
// number 0; past the last node density 0 and num.back(). Otherwise false,
// with j the interval X_j <= x <= X_{j+1} that holds x. nodes has at least
// one entry.
bool AnswerOutsideNodes(const std::vector<double>& nodes, const std::vector<double>& num, double x, double& density,
                        double& cumulative, int& j);
