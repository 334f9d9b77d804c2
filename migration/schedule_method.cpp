/*
 * Fits a parametric schedule to interval migration probabilities and turns the fitted parameters
 * into a survival curve that answers the queries. Survival fractions are first converted to
 * probabilities, so both kinds of input go through one fit, while a parameter table skips the fit
 * and goes straight to the curve. Each fit or curve starts with a fresh ScheduleFit configured
 * from the object's extra info, which also sets the weighting and test flags kept in the method
 * itself. New curves and parameters are made in locals and moved into the members after the last
 * step that can fail, so a refused build keeps the previous result.
 */
#include "migration/schedule_method.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "migration/migration_queries.h"
#include "population/pcurve_pool.h"
#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/parameter_table.h"
#include "store/text.h"

// Law and form are kept as pointers, not copies. The zeros give m_Params one slot per law
// parameter from the start, so indexing it by the form's table is valid before a fit.
ScheduleMigrationBuildMethod::ScheduleMigrationBuildMethod(const ScheduleLaw& law, const ScheduleMethodForm& form)
    : m_Law(&law), m_Form(&form), m_Params(law.parameters.size(), 0.0) {}

bool ScheduleMigrationBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                               double /*openPersonYears*/, std::string& err) {
    MigrationProbData data;
    if (!ProbabilitiesFromSF(xend, sf, m_Form->name, data, err)) return false;
    // Too few points are reported here under the form's name for survival input; BuildFromMP
    // counts again, after dropping an open row, under its own name.
    if (data.n < static_cast<std::uint32_t>(m_Form->minimumPoints)) {
        err = std::string(m_Form->sfCountName) + ": number of points less than " + IntToString(m_Form->minimumPoints);
        return false;
    }
    return BuildFromMP(data, 0.0, err);
}

bool ScheduleMigrationBuildMethod::BuildFromMR(const MigrationRateData& /*data*/, std::string& err) {
    err = "BuildFromMR not yet implemented";
    return false;
}

// Grouped probabilities are refused for every schedule; the form supplies only the wording.
bool ScheduleMigrationBuildMethod::BuildFromGP(const GroupedProbData& /*data*/, double /*openLifeExp*/,
                                               std::string& err) {
    err = m_Form->gpMessage;
    return false;
}

bool ScheduleMigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                               std::string& err) {
    // The shortest of the count and the three columns decides, so no row is read past the end of a
    // column.
    std::size_t rows = std::min<std::size_t>(data.n, std::min({data.x.size(), data.xend.size(), data.value.size()}));
    // Only the last row is examined for an open end. It goes before the count is tested: with a
    // minimum of 5, five rows of which the last is open leave 4 and fail.
    if (rows > 0 && std::isinf(data.xend[rows - 1])) --rows;
    if (rows < static_cast<std::size_t>(m_Form->minimumPoints)) {
        err = std::string(m_Form->mpCountName) + ": number of points less than " + IntToString(m_Form->minimumPoints);
        return false;
    }
    const std::vector<double> x(data.x.begin(), data.x.begin() + rows);
    const std::vector<double> q(data.value.begin(), data.value.begin() + rows);
    std::vector<double> n(rows), w(rows, 1.0);
    for (std::size_t i = 0; i < rows; ++i) n[i] = data.xend[i] - x[i];
    ScheduleFit model(*m_Law);
    // Must precede the test of m_UsePCurve and the choice of fit below, because reading the
    // elements sets m_UsePCurve, m_PCurveHandle and m_LRFit.
    if (!ReadExtraInfo(GetExtraInfo(), model, err)) return false;
    // The population is taken over one year from the row's start age whatever the row's length: a
    // row from 20 to 25 is weighted by those aged 20 to 21. Without PCURVE each weight stays 1.
    if (m_UsePCurve) {
        for (std::size_t i = 0; i < rows; ++i)
            if (!Number(m_PCurveHandle, x[i], 1.0, w[i], err)) return false;
    }
    if (!model.SetData(x, n, q, w, err)) return false;
    // Runs after the extra info, so what a derived class sets here overrides the user's keys.
    PrepareFit(model);
    std::vector<double> fitted(m_Params.size());
    double minimum = 0.0;
    // FitWithTests accepts only the likelihood measures, so LRFIT with the default ABS fails here
    // unless ERRTYPE or PrepareFit chose another one.
    if (!(m_LRFit ? model.FitWithTests(fitted, minimum, err) : model.FitOrReduce(fitted, minimum, err))) return false;
    // The curve reaches at least age 90: data ending at 85 give 90, data ending at 100 give 100.
    const double lastEnd = data.xend[rows - 1];
    HybridIntensityMigrationBuildMethod curve;
    if (!MakeCurve(fitted, lastEnd > 90.0 ? lastEnd : 90.0, curve, err)) return false;
    m_Curve = std::move(curve);
    m_Params = std::move(fitted);
    // This is the objective at the fitted values under the chosen error measure, so it is a sum of
    // squares only when that measure is one.
    m_SSE = minimum;
    return true;
}

// Replaces the curve alone; m_Params and m_SSE keep the values of the last fit or table.
bool ScheduleMigrationBuildMethod::BuildCurve(std::span<const double> params, double maxAge, std::string& err) {
    HybridIntensityMigrationBuildMethod curve;
    if (!MakeCurve(params, maxAge, curve, err)) return false;
    m_Curve = std::move(curve);
    return true;
}

bool ScheduleMigrationBuildMethod::MakeCurve(std::span<const double> params, double maxAge,
                                             HybridIntensityMigrationBuildMethod& curve, std::string& err) {
    // This model gets no data and serves only to evaluate the schedule under MODELTYPE. The extra
    // info is read in full again, so a PARAMOBJ handle must still resolve here. PrepareFit is not
    // called, so a model type set there would not reach the curve.
    ScheduleFit model(*m_Law);
    if (!ReadExtraInfo(GetExtraInfo(), model, err)) return false;
    // The negated comparison also refuses NaN, and it must come before the cast to int, which is
    // undefined for values out of range.
    if (!(maxAge <= kMaxCurveAge)) {
        err = std::string(m_Form->name) + ": the maximum age " + FormatNumber(maxAge) +
              " is not a number of at most 1000";
        return false;
    }
    // The age is truncated: 92.7 gives 92 one-year steps. Zero or a negative age gives none, and
    // the curve's builder then receives empty vectors.
    const int last = maxAge > 0.0 ? static_cast<int>(maxAge) : 0;
    std::vector<double> ages, sf;
    double survival = 1.0;
    for (int j = 0; j < last; ++j) {
        // SCALED maps m = 1.5 to 1.5 / 2.5 = 0.6, which passes the test below, while UNSCALED
        // leaves 1.5, which fails. NaN fails it too.
        const double v = model.Value(params, j);
        // The curve needs probabilities below 1; an unscaled schedule can
        // reach 1 where its components add up, and a parameter held at a
        // negative start can make it negative.
        if (!(v >= 0.0 && v < 1.0)) {
            err = std::string(m_Form->name) + ": one-year migration probability " + FormatNumber(v) + " at age " +
                  IntToString(j) + " is not in [0, 1); the schedule needs " + m_Form->curveAdvice;
            return false;
        }
        // The product is recorded at the end of the year: values 0.02 at age 0 and 0.01 at age 1
        // give 0.98 at age 1 and 0.98 * 0.99 = 0.9702 at age 2.
        survival *= 1.0 - v;
        ages.push_back(j + 1.0);
        sf.push_back(survival);
    }
    return curve.BuildFromSF(ages, sf, 0.0, err);
}

bool ScheduleMigrationBuildMethod::DoSF(double x, double& S, double& SSF, std::string& err) const {
    return m_Curve.SF(x, S, SSF, err);
}

bool ScheduleMigrationBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    for (const int k : m_Form->table) table.At(m_Law->parameters[k].name) = {PropertyValue(m_Params[k])};
    table.At("SSE") = {PropertyValue(m_SSE)};
    return true;
}

bool ScheduleMigrationBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    if (!m_Form->readsTable) return MigrationBuildMethod::SetParametersTable(table, err);
    std::vector<ParameterRow> rows;
    for (const int k : m_Form->table) rows.push_back({m_Law->parameters[k].name});
    std::vector<double> v;
    if (!ReadParameterValues(table, rows, {}, v, err)) return false;
    // Starting from a copy keeps the current value of a law parameter that the form's table does
    // not list. Row i of the values belongs to parameter table[i], not to parameter i.
    std::vector<double> params = m_Params;
    for (std::size_t i = 0; i < rows.size(); ++i) params[m_Form->table[i]] = v[i];
    HybridIntensityMigrationBuildMethod curve;
    // A table carries no data end, so the curve stops at 90 even if an earlier fit had reached
    // 100.
    if (!MakeCurve(params, 90.0, curve, err)) return false;
    m_Curve = std::move(curve);
    m_Params = std::move(params);
    if (m_Form->tableResetsSSE) m_SSE = 0.0;
    return true;
}

bool ScheduleMigrationBuildMethod::ReadExtraInfo(const std::vector<PropertyValue>& elements, ScheduleFit& model,
                                                 std::string& err) {
    ExtraInfoReader reader;
    for (const int k : m_Form->keys) {
        const std::string name = ToUpper(m_Law->parameters[k].name);
        // A parameter named Alpha1 answers to ALPHA1 and FITALPHA1. The handlers hold the index by
        // value, since the loop moves on, and the model by reference, which is valid because Read
        // runs before this function returns.
        reader.Key(name, Number([&model, k](double x, std::string& e) { return model.SetStart(k, x, e); }));
        reader.Key("FIT" + name, Number([&model, k](double x, std::string&) {
                       model.SetFit(k, x);
                       return true;
                   }));
    }
    if (m_Form->componentKeys) {
        for (int c = 0; c < static_cast<int>(m_Law->components.size()); ++c) {
            reader.Key(std::string("FIT") + m_Law->components[c].key, Number([&model, c](double x, std::string&) {
                           model.SetFitComponent(c, x);
                           return true;
                       }));
        }
    }
    reader.Key("ERRTYPE", Text([&model](const std::string& v, std::string& e) { return model.SetErrType(v, e); }));
    if (m_Form->modelType) {
        reader.Key("MODELTYPE",
                   Text([&model](const std::string& v, std::string& e) { return model.SetModelType(v, e); }));
    }
    // BuildFromMP goes by the flag, not by the handle's text, to tell whether a weighting curve
    // was given.
    reader.Key("PCURVE", AndThen(Text(m_PCurveHandle), [this] { m_UsePCurve = true; }));
    if (m_Form->tests) {
        reader.Key("SIGLEV", Number([&model](double x, std::string& e) { return model.SetSigLev(x, e); }))
            .Key("LRFIT", Flag(m_LRFit));
    }
    if (m_Form->params) {
        reader.Key("PARAMS",
                   Text([this, &model](const std::string& v, std::string& e) { return ApplyParams(v, model, e); }));
    }
    if (m_Form->paramObj) {
        reader.Key("PARAMOBJ",
                   Text([this, &model](const std::string& v, std::string& e) { return ApplyParamObj(v, model, e); }));
    }
    return reader.Read(elements, err);
}

bool ScheduleMigrationBuildMethod::ApplyParams(const std::string& value, ScheduleFit& model, std::string& err) const {
    std::vector<double> numbers;
    if (!ParseParameterList(value, m_Form->table.size(), numbers, err)) return false;
    // The starts in the law's order, set in that order.
    std::vector<double> starts(m_Params.size());
    // SetStarts needs a value for every parameter, so those outside the form's table get the law's
    // default, replacing a start that an earlier element set.
    for (int k = 0; k < model.Size(); ++k) starts[k] = model.Law().parameters[k].defaultStart;
    for (std::size_t i = 0; i < numbers.size(); ++i) starts[m_Form->table[i]] = numbers[i];
    return model.SetStarts(starts, err);
}

bool ScheduleMigrationBuildMethod::ApplyParamObj(const std::string& handle, ScheduleFit& model,
                                                 std::string& err) const {
    PropertyTable table;
    if (!GetMigrationParamsTable(handle, table, err)) return false;
    // Every parameter but C that the table holds; a row that is absent or
    // holds no entry leaves its start as it is.
    constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
    // Skipping C shifts the later rows, so taken records which law parameter each row stands for.
    std::vector<int> taken;
    std::vector<ParameterRow> rows;
    for (const int k : m_Form->table) {
        // The conversion to std::string makes this compare characters rather than pointers.
        if (std::string(m_Law->parameters[k].name) == "C") continue;
        taken.push_back(k);
        rows.push_back({m_Law->parameters[k].name, ParameterValues::Any, kAbsent});
    }
    std::vector<double> v;
    if (!ReadParameterValues(table, rows, {}, v, err)) return false;
    // NaN marks an absent entry because 0 is a start in its own right. A refused value stops the
    // loop, and the starts set before it stay in the model.
    for (std::size_t i = 0; i < taken.size(); ++i)
        if (!std::isnan(v[i]) && !model.SetStart(taken[i], v[i], err)) return false;
    return true;
}
