// The cause-of-death side of a mortality curve. The decrement methods live
// in a higher subsystem; a curve reaches them only through this interface
// and the registry below, which that subsystem fills by name.
#pragma once

#include <memory>
#include <string>

#include "store/method_family.h"
#include "store/object.h"

class Mortality;

// A cause-of-death decrement method applied to a total mortality curve.
// Cause lists are comma-separated cause codes; a leading "~" means every
// cause but those listed.
class MultiDecBuildMethod {
public:
    virtual ~MultiDecBuildMethod() = default;

    // Reads the object's "DeathRatios" subtable and builds against curve,
    // which the method may keep and query (Mortality::GetSF): the curve owns
    // the method and outlives it.
    virtual bool Build(const Object& obj, const Mortality& curve, std::string& err) = 0;
    // The share of those alive at 0 who are alive at x and will die of one of the causes.
    virtual bool CauseSurvFrac(const std::string& causes, double x, double& out, std::string& err) const = 0;
    // The product of the causes' single-decrement survival fractions at x.
    virtual bool CauseSDSurvFrac(const std::string& causes, double x, double& out, std::string& err) const = 0;

protected:
    MultiDecBuildMethod() = default;
    MultiDecBuildMethod(const MultiDecBuildMethod&) = default;
    MultiDecBuildMethod& operator=(const MultiDecBuildMethod&) = default;
};

// Multi-decrement methods by exact name; each registers with
// MultiDecBuildMethodFamily::Register<Method>("NAME").
using MultiDecBuildMethodFamily = MethodFamily<MultiDecBuildMethod>;
inline NameRegistry<MultiDecBuildMethod>& MultiDecBuildMethodRegistry() {
    return MultiDecBuildMethodFamily::Registry();
}

// The object has a "DeathRatios" subtable.
bool HasDeathRatios(const Object& obj);

// Creates the method named by the body property "MultiDecBuildMethod"
// (default "CONSTANT_RATIO") and builds it on the object and curve; null
// with the message on failure ("Unknown MultiDecBuildMethod: " + name when
// no such method is registered).
std::unique_ptr<MultiDecBuildMethod> CreateMultiDecBuildMethod(const Object& obj, const Mortality& curve,
                                                               std::string& err);
