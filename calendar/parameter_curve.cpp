/*
 * Reads a curve's Parameters table, lets the build method named by the object build from it, and
 * then answers discount factors through that method, so SetObj must have succeeded before
 * FactorAtTime is called.
 */
#include "calendar/calendar.h"

bool ParameterCurve::SetObj(const Object& object, std::string& err) {
    if (!ReadCommonProperties(object, err) || !GetParametersTable(m_Parameters, err)) return false;
    std::string method;
    if (!ReadBuildMethodName(method, err)) return false;
    std::unique_ptr<CurveBuildMethod> built =
        CreateBuildMethod(method, "ParameterCurve::SetObj - Unknown BuildMethod ", err);
    // The new method stays in a local until it has built, so a failed build does not replace the
    // one in m_BuildMethod.
    if (!built || !built->BuildFromParameters(m_Parameters, err)) return false;
    m_BuildMethod = std::move(built);
    return true;
}

bool ParameterCurve::GetParametersTable(PropertyTable& table, std::string& err) const {
    const PropertyTable* parameters = m_Object.m_Subtables.Find("Parameters");
    if (parameters == nullptr) {
        err = "Curve " + Name() + " does not have a parameters table";
        return false;
    }
    table = *parameters;
    return true;
}

bool ParameterCurve::FactorAtTime(double time, double& out, std::string& err) const {
    return m_BuildMethod->DiscountFactor(time, out, err);
}

bool ParameterCurve::GetDFCurve(std::vector<double>&, std::vector<double>&, std::string& err) const {
    err = "GetDFCurve not implemented for ParameterCurves.";
    return false;
}
