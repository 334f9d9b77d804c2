// Population curves: the typed form of a "PCURVE" object, answering the
// density n(x) (persons per year of age) and the number N(x) of persons
// below age x.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "population/pcurve_build_method.h"
#include "store/object.h"

class PCurve {
public:
    virtual ~PCurve() = default;

    // Reads the generic object and builds the curve.
    virtual bool SetObj(const Object& obj, std::string& err) = 0;
    // density = n(x), cumulative = N(x); x may be +infinity.
    virtual bool GetNumber(double x, double& density, double& cumulative, std::string& err) const = 0;
    // The density on a grid of ages.
    virtual bool GetADCurve(std::vector<double>& ages, std::vector<double>& densities, std::string& err) const = 0;
    virtual double GetDate() const = 0;
    virtual bool GetParametersTable(PropertyTable& table, std::string& err) const = 0;
    virtual std::string GetPopulation() const = 0;

protected:
    PCurve() = default;
    PCurve(const PCurve&) = default;
    PCurve& operator=(const PCurve&) = default;
};

// The curve of an object with a "Numbers" subtable (columns "Age", "Number"
// and an optional "Use"). A first row whose Age reads "NOTSTATED" (any case)
// holds the persons of unknown age; they are spread over all ages by
// m_Scale = (T + U) / T, T the counted total and U the not-stated number.
class NumPCurve final : public PCurve {
public:
    // Fails with the first missing or bad property, column or row, the build
    // method's messages, or "Problem calculating total number: " + message.
    bool SetObj(const Object& obj, std::string& err) override;
    // The build method's numbers times m_Scale; fails for a NaN age.
    bool GetNumber(double x, double& density, double& cumulative, std::string& err) const override;
    // Fails with "GetADCurve not yet implemented".
    bool GetADCurve(std::vector<double>& ages, std::vector<double>& densities, std::string& err) const override;
    double GetDate() const override { return m_Date; }
    // The build method's table; "PCurve curve has not been built yet" before a build.
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    std::string GetPopulation() const override { return m_Population; }

    // The rows of the "Numbers" subtable of obj as build data, and the
    // not-stated number. Each row ends where the next row of the table
    // starts and the last is open; rows with Use <= 0 are dropped, leaving
    // gaps. Ages must be strictly ascending over every row but the not-stated
    // one. Outputs are written only on success.
    static bool ReadNumbers(const Object& obj, PCurveData& data, double& notStated, std::string& err);

private:
    Object m_Object;  // a copy of the generic object the curve was read from
    double m_Date = 0.0;
    std::string m_Population;
    double m_Scale = 1.0;
    std::unique_ptr<PCurveBuildMethod> m_BuildMethod;
};
