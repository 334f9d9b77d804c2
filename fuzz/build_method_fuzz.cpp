// The build methods of every family on model objects drawn from the input
// (fuzz/model_input.h: a family, a build-method text, body properties and
// data tables with any ages, values, Use flags and texts). The build-method
// text is first checked by the shared parser: a text that parses is written
// back from its name and elements and must parse to the same name and
// elements; a text that fails leaves the outputs untouched. Then the object
// is stored and its curve built through the family's pool, as a worksheet
// function builds it; a build that fails must say why, and a curve that
// builds must keep every property of fuzz/model_checks.h. An input without
// a data table gets the family's fixed rows, so that a bare method text
// builds too. Last, the same object with a negative value in a kept row of
// its data tables must not build. The fits of one input share a budget of
// evaluations (SearchUnits in fuzz/fuzz_support.h).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/model_checks.h"
#include "fuzz/model_input.h"
#include "mortality/calibration_data_testing.h"
#include "numeric/search_budget.h"
#include "store/build_method.h"
#include "store/object_file.h"

namespace {

using model_input::Family;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kHandle = "FuzzObj";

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

// Gompertz-Makeham rates after an infant rate of 0.01.
double MakehamRate(double age) { return age < 1 ? 0.01 : 0.0005 + 0.00003 * std::exp(0.1 * age); }

std::vector<double> AbridgedAges() {
    std::vector<double> ages = {0, 1};
    for (double a = 5; a <= 100; a += 5) ages.push_back(a);
    return ages;
}

Object Body(const char* name, const char* type, const char* population, const char* method) {
    Object obj;
    obj.m_Name = name;
    obj.m_Type = type;
    obj.SetProperty("Population", {PropertyValue(population)});
    obj.SetProperty("Date", {PropertyValue(20230315.0)});
    obj.SetProperty("BuildMethod", {PropertyValue(method)});
    return obj;
}

// The objects that inputs may name in their extra info: a standard mortality
// curve ("FuzzStd"), its separation factors ("FuzzDur"), calibration data of
// the mortality ("FuzzCS") and fertility ("DefaultCSData") splines, a
// standard fertility curve ("FuzzFertStd"), the population curve the births
// are counted in ("FuzzPop") and a standard migration curve ("FuzzMigStd").
void StoreStandards() {
    ObjectPool& pool = ObjectPool::Instance();
    const std::vector<double> ages = AbridgedAges();
    PropertyVector age, rate, factor;
    for (std::size_t i = 0; i < ages.size(); ++i) {
        const bool open = i + 1 == ages.size();
        age.emplace_back(ages[i]);
        rate.emplace_back(MakehamRate(ages[i] + 0.5));
        factor.emplace_back(open ? 1 / MakehamRate(ages[i]) : (ages[i + 1] - ages[i]) / 2);
    }
    Object standard = Body("FuzzStd", "MORTALITY", "Total", "CONSTANT_FORCE");
    standard.m_Subtables.At("DeathRates").At("Age") = age;
    standard.m_Subtables.At("DeathRates").At("Rate") = rate;
    pool.Add(standard.m_Name, standard.m_Type, standard);

    Object durations;
    durations.m_Name = "FuzzDur";
    durations.m_Type = "RESULTS";
    durations.m_Subtables.At("SeparationFactors").At("Age") = age;
    durations.m_Subtables.At("SeparationFactors").At("SeparationFactor") = factor;
    pool.Add(durations.m_Name, durations.m_Type, durations);

    const Object cs = cs_testing::CSDataObject("FuzzCS", {.breakpointCount = 12, .omega = 110});
    pool.Add(cs.m_Name, cs.m_Type, cs);

    // Quadratic B-splines on 10, 15, .., 55 under a small ridge.
    Object fertCS;
    fertCS.m_Name = "DefaultCSData";
    fertCS.m_Type = "RESULTS";
    fertCS.SetProperty("ResultsType", {PropertyValue("CSDATA")});
    PropertyVector knots;
    for (int a = 10; a <= 55; a += 5) knots.emplace_back(static_cast<double>(a));
    fertCS.m_Subtables.At("BSplineKnots").At("COLUMN0000") = knots;
    fertCS.m_Subtables.At("Age").At("COLUMN0000") = knots;
    for (std::size_t t = 0; t + 1 < knots.size(); ++t) {
        PropertyVector column(knots.size() - 1, PropertyValue(0.0));
        column[t] = PropertyValue(1e-6);
        fertCS.m_Subtables.At("ShapeMatrix").At("COLUMN000" + std::to_string(t)) = column;
    }
    pool.Add(fertCS.m_Name, fertCS.m_Type, fertCS);

    Object fert = Body("FuzzFertStd", "FERTILITY", "NLB/NL", "HYBRID_FERT");
    fert.m_Subtables.At("FertilityRates").At("Age") = Doubles({15, 20, 25, 30, 35, 40, 45});
    fert.m_Subtables.At("FertilityRates").At("Rate") = Doubles({0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003});
    pool.Add(fert.m_Name, fert.m_Type, fert);

    Object population = Body(model_checks::kPopulationHandle, "PCURVE", "NL", "HYBRID_DENSITY");
    population.m_Subtables.At("Numbers").At("Age") = Doubles({0, 5, 15, 30, 45, 65, 85});
    population.m_Subtables.At("Numbers").At("Number") = Doubles({500, 1100, 2100, 2000, 2500, 900, 150});
    pool.Add(population.m_Name, population.m_Type, population);

    Object migration = Body("FuzzMigStd", "MIGRATION", "Out/NL", "HYBRID_INTENSITY");
    PropertyVector migAge, migProb;
    for (int a = 0; a < 90; ++a) {
        migAge.emplace_back(static_cast<double>(a));
        migProb.emplace_back(0.01 + 0.05 * std::exp(-std::pow((a - 24.0) / 6.0, 2)) + 0.02 * std::exp(-0.3 * a));
    }
    migration.m_Subtables.At("MigrationProbabilities").At("Age") = migAge;
    migration.m_Subtables.At("MigrationProbabilities").At("Probability") = migProb;
    pool.Add(migration.m_Name, migration.m_Type, migration);
}

// The family's fixed rows, for an input that gives no table.
void AddDefaultTable(model_input::ModelInput& input) {
    PropertyTable& table = input.object.m_Subtables.At(input.info.defaultTable);
    switch (input.info.family) {
        case Family::Mortality:
            table.At("Age") = Doubles({0, 1, 5, 60});
            table.At("Rate") = Doubles({0.01, 0.002, 0.001, 0.02});
            break;
        case Family::Population:
            table.At("Age") = Doubles({0, 5, 15, 65});
            table.At("Number") = Doubles({500, 1200, 5000, 900});
            break;
        case Family::Fertility:
            table.At("Age") = Doubles({15, 20, 25, 30, 35, 40, 45});
            table.At("Rate") = Doubles({0.015, 0.085, 0.125, 0.105, 0.048, 0.012, 0.003});
            break;
        case Family::Migration:
            table.At("Age") = Doubles({0, 5, 15, 20, 30, 50, 70});
            table.At("Probability") = Doubles({0.1, 0.05, 0.2, 0.25, 0.15, 0.05, 0.03});
            break;
    }
}

// The default SetParametersTable's messages.
bool ReadsNoTables(const std::string& err) {
    return err.find("not implemented") != std::string::npos || err.find("not yet implemented") != std::string::npos;
}

// A table the built curve gives, stored as the "Parameters" table of a new
// object of the bare method, builds the same curve (or the method reads no
// tables; or, for a method its family lists as one whose table may build
// another curve, some curve). Mortality and fertility curves build from
// parameter tables.
template <class Curve, class Create, class Query>
void CheckTableReadsBack(const Curve& curve, const model_input::ModelInput& input, bool mayDiffer, Create create,
                         Query query) {
    PropertyTable table;
    std::string err;
    if (!curve.GetParametersTable(table, err)) return;
    Object obj = input.object;
    obj.m_Name = "FuzzParams";
    obj.m_Subtables = NameMap<PropertyTable>();
    obj.m_Subtables.At("Parameters") = table;
    obj.SetProperty("BuildMethod", {PropertyValue(input.methodName)});
    const auto fresh = create(obj, err);
    if (!fresh) {
        if (err.empty()) FuzzFail("%s: a build from its parameter table failed without a message", input.methodName.c_str());
        if (!ReadsNoTables(err)) {
            FuzzFail("%s: its own parameter table is refused: %s", input.methodName.c_str(), err.c_str());
        }
        return;
    }
    for (const double x : {0.5, 1.0, 10.0, 30.0, 60.0, 90.0, kInf}) {
        double a = 0, b = 0, c = 0, d = 0;
        std::string e1, e2;
        const bool ok1 = query(curve, x, a, b, e1);
        const bool ok2 = query(*fresh, x, c, d, e2);
        if (ok1 != ok2) FuzzFail("%s at age %g: answered %d from data, %d from its parameter table", input.methodName.c_str(), x, ok1, ok2);
        if (!ok1 || mayDiffer) continue;
        const auto same = [](double u, double v) { return std::abs(u - v) <= 1e-9 * std::max(1.0, std::abs(u)) || (std::isnan(u) && std::isnan(v)); };
        if (!same(a, c) || !same(b, d)) {
            FuzzFail("%s at age %g: %.17g, %.17g from data, %.17g, %.17g from its parameter table",
                     input.methodName.c_str(), x, a, b, c, d);
        }
    }
}

// Builds the stored object through the family's pool and checks the curve.
void BuildAndCheck(const model_input::ModelInput& input) {
    std::string err;
    const std::string& method = input.methodName;
    switch (input.info.family) {
        case Family::Mortality: {
            const Mortality* curve = GetMortality(kHandle, err);
            if (!model_checks::Answered(curve != nullptr, err, method, "the mortality build")) return;
            model_checks::CheckMortality(kHandle, *curve, method, input.object);
            CheckTableReadsBack(*curve, input, false, MortalityPool::CreateMortality,
                                [](const Mortality& m, double x, double& a, double& b, std::string& e) {
                                    return m.GetSF(x, a, b, e);
                                });
            return;
        }
        case Family::Population: {
            const PCurve* curve = GetPCurve(kHandle, err);
            if (!model_checks::Answered(curve != nullptr, err, method, "the population build")) return;
            model_checks::CheckPopulation(kHandle, *curve, method, input.object);
            return;
        }
        case Family::Fertility: {
            const Fertility* curve = GetFertility(kHandle, err);
            if (!model_checks::Answered(curve != nullptr, err, method, "the fertility build")) return;
            model_checks::CheckFertility(kHandle, *curve, method, input.object);
            CheckTableReadsBack(*curve, input, FertTableMayDiffer(method) != nullptr, CreateFertility,
                                [](const Fertility& f, double x, double& a, double& b, std::string& e) {
                                    return f.GetFR(x, a, b, e);
                                });
            return;
        }
        case Family::Migration: {
            const Migration* curve = GetMigration(kHandle, err);
            if (!model_checks::Answered(curve != nullptr, err, method, "the migration build")) return;
            model_checks::CheckMigration(kHandle, *curve, method, input.object);
            return;
        }
    }
}

// The data tables of a family in the order its pool looks for them: the
// first one an object holds is the one its build reads, and the others are
// never looked at. Parameter tables are not data tables; one that comes
// first hides the tables after it.
std::vector<std::string> TablesInReadOrder(Family family) {
    switch (family) {
        case Family::Mortality:
            return {"DeathRates", "SurvivalFractions", "Parameters", "DeathProbabilities", "LifeTable"};
        case Family::Population: return {"Numbers"};
        case Family::Fertility: return {"FertilityRates"};
        case Family::Migration: return {"Parameters", "MigrationProbabilities", "GroupedProbabilities"};
    }
    return {};
}

// The object with one positive value in a kept row (a Use above 0, or no
// Use column) of the value column of the data table its build reads made
// negative, the row picked by seed; false when that table holds no such
// value (or the build reads a parameter table).
bool NegateOneValue(Object& object, Family family, std::uint32_t seed) {
    std::string read;
    for (const std::string& name : TablesInReadOrder(family)) {
        if (object.m_Subtables.Find(name) != nullptr) {
            read = name;
            break;
        }
    }
    for (const model_input::TableColumns& t : model_input::DefaultColumns()) {
        if (read != t.table) continue;
        const std::string columnName = t.columns[1];
        PropertyTable* table = object.m_Subtables.Find(t.table);
        PropertyVector* values = table == nullptr ? nullptr : table->Find(columnName);
        if (values == nullptr) return false;
        const PropertyVector* use = table->Find("Use");
        const PropertyVector* ages = table->Find("Age");
        // A survival fraction at age 0 is never read: l(0) = 1.
        const bool readsAgeZero = std::string(t.table) != "SurvivalFractions";
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < values->size(); ++i) {
            const PropertyValue& v = (*values)[i];
            if (!readsAgeZero && ages != nullptr && i < ages->size() && ages->at(i).IsNumber() &&
                !(ages->at(i).GetDouble() > 0)) {
                continue;
            }
            const bool kept = use == nullptr || i >= use->size() || !(*use)[i].IsNumber() || (*use)[i].GetDouble() > 0;
            if (kept && v.IsNumber() && std::isfinite(v.GetDouble()) && v.GetDouble() > 0) rows.push_back(i);
        }
        if (rows.empty()) return false;
        PropertyValue& v = (*values)[rows[seed % rows.size()]];
        v = PropertyValue(-v.GetDouble());
        return true;
    }
    return false;
}

// What a worksheet user may not do: a negative rate, probability, fraction
// or count in a kept row of a data table never builds, whatever the method
// (the readers refuse it before any method sees it). Objects built from a
// parameter table read no data table and are not probed. The probe builds
// as the family's pool would, without storing the object.
void CheckNegativeRefused(const model_input::ModelInput& input, std::uint32_t seed) {
    if (input.object.HasSubtable("Parameters")) return;
    Object negative = input.object;
    if (!NegateOneValue(negative, input.info.family, seed)) return;
    negative.m_Name = "FuzzNegative";
    std::string err;
    bool built = false;
    switch (input.info.family) {
        case Family::Mortality: built = MortalityPool::CreateMortality(negative, err) != nullptr; break;
        case Family::Population: built = CreatePCurve(negative, err) != nullptr; break;
        case Family::Fertility: built = CreateFertility(negative, err) != nullptr; break;
        case Family::Migration: built = CreateMigration(negative, err) != nullptr; break;
    }
    if (built) FuzzFail("%s built from a table with a negative value in a kept row", input.methodName.c_str());
    if (err.empty()) FuzzFail("%s refused a negative value without a message", input.methodName.c_str());
}

// FUZZ_METHODS=1 lists every registered method name, one a line, to keep the
// dictionaries of this target and of the workbook target complete.
void ListMethods() {
    std::vector<std::string> names = MultiDecBuildMethodFamily::Names();
    const std::vector<std::string> transitions = MultiTransBuildMethodFamily::Names();
    names.insert(names.end(), transitions.begin(), transitions.end());
    for (const model_input::FamilyInfo& f : model_input::kFamilies) {
        const std::vector<std::string>& family = model_input::MethodNames(f.family);
        names.insert(names.end(), family.begin(), family.end());
    }
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv("FUZZ_METHODS") != nullptr) {
        ListMethods();
        std::exit(0);
    }
    StoreStandards();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<model_input::ModelInput> input =
        model_input::ReadModelInput(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!input) return 0;
    CheckParser(input->methodText);
    if (input->object.m_Subtables.Empty()) AddDefaultTable(*input);
    input->object.m_Name = kHandle;
    // FUZZ_VERBOSE=1 shows what an input stands for, to reproduce a finding.
    static const bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    if (verbose) {
        std::ostringstream text;
        WriteObject(text, input->object);
        std::fprintf(stderr, "%s\n", text.str().c_str());
    }
    ObjectPool& pool = ObjectPool::Instance();
    pool.Add(kHandle, input->object.m_Type, input->object);
    const SearchBudget budget(SearchUnits());
    const auto start = std::chrono::steady_clock::now();
    BuildAndCheck(*input);
    CheckNegativeRefused(*input, model_input::Hash(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (verbose) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "%s %s: %.3f ms\n", input->object.m_Type.c_str(), input->methodName.c_str(), took.count());
    }
    pool.Delete(kHandle, input->object.m_Type);
    pool.ForgetEmptyTypes();
    return 0;
}
