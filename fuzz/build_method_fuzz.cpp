// The build-method string parser on any text, and the build methods that
// read its extra info: the bytes are the text of a "BuildMethod" property.
// A text that parses is written back from its name and elements and must
// parse to the same name and elements; a text that fails leaves the outputs
// untouched. Then the text builds a mortality curve from fixed death rates
// and from fixed survival fractions, a fertility curve from fixed
// five-year rates, and a population method of that name, if there is one,
// from fixed grouped numbers, so that each method's reading of its extra
// info runs on any elements.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fertility/fertility_pool.h"
#include "fuzz/fuzz_support.h"
#include "mortality/mortality_pool.h"
#include "population/pcurve_build_method.h"
#include "store/build_method.h"
#include "store/object_file.h"

namespace {

// The text of one element that reads back as the same value: an empty value
// as a blank (a lone empty element would otherwise vanish with its text).
std::string ElementText(const PropertyValue& value) {
    return value.IsEmpty() ? std::string(" ") : ObjectFileText(value);
}

// A method text made of the parsed name and elements. Without elements the
// name alone, which may hold an odd number of quotes; an empty name had a
// colon after it, as the empty text does not parse.
std::string Compose(const std::string& name, const std::vector<PropertyValue>& elements) {
    if (elements.empty()) return name.empty() ? std::string(":") : name;
    std::string text = name + ":";
    for (std::size_t k = 0; k < elements.size(); ++k) text += (k > 0 ? "," : "") + ElementText(elements[k]);
    return text;
}

void CheckParser(const std::string& text) {
    const std::vector<PropertyValue> sentinel{PropertyValue(12345)};
    std::string name = "untouched";
    std::vector<PropertyValue> elements = sentinel;
    std::string error;
    if (!ParseBuildMethod(text, name, elements, error)) {
        if (error != "Problem parsing BuildMethod") FuzzFail("parse failed with message '%s'", error.c_str());
        if (name != "untouched" || elements.size() != 1 || !SameValue(elements[0], sentinel[0])) {
            FuzzFail("a failed parse changed its outputs");
        }
        return;
    }
    const std::string again = Compose(name, elements);
    std::string name2;
    std::vector<PropertyValue> elements2;
    if (!ParseBuildMethod(again, name2, elements2, error)) FuzzFail("'%s' written back does not parse", again.c_str());
    if (name2 != name) FuzzFail("name '%s' came back as '%s'", name.c_str(), name2.c_str());
    if (elements2.size() != elements.size()) {
        FuzzFail("%zu elements came back as %zu from '%s'", elements.size(), elements2.size(), again.c_str());
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
        if (!SameValue(elements[k], elements2[k])) {
            FuzzFail("element %zu: %s came back as %s", k + 1, Describe(elements[k]).c_str(),
                     Describe(elements2[k]).c_str());
        }
    }
}

PropertyVector Doubles(std::initializer_list<double> xs) {
    PropertyVector v;
    for (double x : xs) v.emplace_back(x);
    return v;
}

Object MortalityObject(const std::string& method, const std::string& subtable, const PropertyTable& data) {
    Object obj;
    obj.m_Name = "FuzzMort";
    obj.m_Type = "MORTALITY";
    obj.m_Body.At("Population") = PropertyVector{PropertyValue("Total")};
    obj.m_Body.At("Date") = PropertyVector{PropertyValue(20230315)};
    obj.m_Body.At("BuildMethod") = PropertyVector{PropertyValue(method)};
    obj.m_Body.At("OpenLifeExp") = PropertyVector{PropertyValue(10.0)};
    obj.m_Subtables.At(subtable) = data;
    return obj;
}

// Builds each kind of curve with the method and asks it for survival at a
// few ages; any result is fine, a crash or sanitizer report is not.
void BuildMortality(const std::string& method) {
    PropertyTable rates;
    rates.At("Age") = Doubles({0, 1, 5, 60});
    rates.At("Rate") = Doubles({0.01, 0.002, 0.001, 0.02});
    PropertyTable fractions;
    fractions.At("Age") = Doubles({1, 5, 60, 100});
    fractions.At("SurvivalFraction") = Doubles({0.99, 0.98, 0.8, 0.01});
    const Object objects[] = {MortalityObject(method, "DeathRates", rates),
                              MortalityObject(method, "SurvivalFractions", fractions)};
    for (const Object& obj : objects) {
        std::string err;
        const std::unique_ptr<Mortality> curve = MortalityPool::CreateMortality(obj, err);
        if (!curve) {
            if (err.empty()) FuzzFail("mortality build failed without a message");
            continue;
        }
        for (double x : {0.0, 0.5, 30.0, 99.0, std::numeric_limits<double>::infinity()}) {
            double sf = 0;
            double years = 0;
            curve->GetSF(x, sf, years, err);
        }
        PropertyTable parameters;
        curve->GetParametersTable(parameters, err);
    }
}

// The fertility curve of the method text from five-year rates, asked for
// its rates at a few ages and its parameter table.
void BuildFertility(const std::string& method) {
    Object obj;
    obj.m_Name = "FuzzFert";
    obj.m_Type = "FERTILITY";
    obj.m_Body.At("Population") = PropertyVector{PropertyValue("NLB/NL")};
    obj.m_Body.At("Date") = PropertyVector{PropertyValue(20230315)};
    obj.m_Body.At("BuildMethod") = PropertyVector{PropertyValue(method)};
    PropertyTable& rates = obj.m_Subtables.At("FertilityRates");
    rates.At("Age") = Doubles({15, 20, 25, 30, 35, 40, 45});
    rates.At("Rate") = Doubles({0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003});
    std::string err;
    const std::unique_ptr<Fertility> curve = CreateFertility(obj, err);
    if (!curve) {
        if (err.empty()) FuzzFail("fertility build failed without a message");
        return;
    }
    for (double x : {0.0, 14.0, 27.5, 49.0, std::numeric_limits<double>::infinity()}) {
        double f = 0;
        double F = 0;
        curve->GetFR(x, f, F, err);
    }
    PropertyTable parameters;
    curve->GetParametersTable(parameters, err);
}

void BuildPopulation(const std::string& text) {
    std::string name;
    std::vector<PropertyValue> elements;
    std::string err;
    if (!ParsePCurveBuildMethod(text, name, elements, err)) return;
    const std::unique_ptr<PCurveBuildMethod> method = CreatePCurveBuildMethod(name);
    if (!method) return;
    method->m_ExtraInfo = elements;
    PCurveData data;
    data.m_N = 4;
    data.m_X = {0, 5, 15, 65};
    data.m_Xend = {5, 15, 65, std::numeric_limits<double>::infinity()};
    data.m_Use = {1, 1, 1, 1};
    data.m_Number = {500, 1200, 5000, 900};
    if (!method->BuildFromNumbers(data, err)) return;
    for (double x : {0.0, 2.5, 40.0, 80.0, std::numeric_limits<double>::infinity()}) {
        double density = 0;
        double cumulative = 0;
        method->GetNumber(x, density, cumulative, err);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckParser(text);
    BuildMortality(text);
    BuildFertility(text);
    BuildPopulation(text);
    return 0;
}
