/*
 * Fits parametric fertility laws to observed rates and answers queries from the fitted parameters.
 * A build creates a FertLawModel, lets the extra info set its starts, flags and tolerance, gives
 * it rows and weights, and runs its stages; the resulting parameters are stored in the build
 * method, which evaluates the law from them. The model compares mean rates over whole rows, taken
 * from differences of the cumulative rate. SampledLawBuildMethod takes another path: it smooths
 * the data with the hybrid method first and fits the law to rates at single ages.
 */
#include "fertility/fert_law.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "population/pcurve_pool.h"
#include "store/parameter_table.h"
#include "store/text.h"

namespace {

// The Poisson objective's stand-in for a mean rate that is not positive.
constexpr double kLeastPoissonRate = 1e-6;

// The position of x in the sorted ends.
int EndIndex(const std::vector<double>& ends, double x) {
    return static_cast<int>(std::lower_bound(ends.begin(), ends.end(), x) - ends.begin());
}

}  // namespace

namespace {

// Keeps the order of the parameters, so index k means the same one in m_Parameters, in m_Fit and
// in the parameter vector.
std::vector<FitParameter> FitParameters(const std::vector<FertLawParameter>& parameters) {
    std::vector<FitParameter> fit;
    for (const FertLawParameter& p : parameters) fit.push_back({p.defaultStart, p.transform, p.place});
    return fit;
}

}  // namespace

// The fit is made from m_Parameters because the argument has already been moved from; this relies
// on m_Parameters being declared before m_Fit.
FertLawModel::FertLawModel(std::string model, std::vector<FertLawParameter> parameters, double tolerance)
    : m_Model(std::move(model)), m_Parameters(std::move(parameters)), m_Fit(FitParameters(m_Parameters)),
      m_Tolerance(tolerance) {}

// Everything is checked before the first member is assigned, so refused weights leave the former
// data in place. A weight of 0 is allowed and takes the row out of the objective; NaN fails the
// comparison and is refused.
bool FertLawModel::SetData(const FertData& rows, const std::vector<double>& weights, std::string& err) {
    if (weights.size() != rows.x.size()) {
        err = "Frates and Weights must have same size";
        return false;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (!(weights[i] >= 0.0 && std::isfinite(weights[i]))) {
            err = "Err: The weight of fertility row " + std::to_string(i + 1) +
                  " must be a finite number, 0 or more; it is " + PropertyValue(weights[i]).ToString() + ".";
            return false;
        }
    }
    m_X = rows.x;
    m_FR = rows.fr;
    m_W = weights;
    m_N.resize(rows.x.size());
    for (std::size_t i = 0; i < rows.x.size(); ++i) m_N[i] = rows.xend[i] - rows.x[i];

    // Collects each distinct row end once, so that an end shared by two rows costs one evaluation
    // of the cumulative rate. Rows [15, 20), [20, 25), [27, 30) give ends 15, 20, 25, 27, 30, with
    // lower indices 0, 1, 3 and upper indices 1, 2, 4.
    m_Ends.clear();
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        m_Ends.push_back(m_X[i]);
        m_Ends.push_back(m_X[i] + m_N[i]);
    }
    std::sort(m_Ends.begin(), m_Ends.end());
    m_Ends.erase(std::unique(m_Ends.begin(), m_Ends.end()), m_Ends.end());
    m_Lower.clear();
    m_Upper.clear();
    for (std::size_t i = 0; i < m_X.size(); ++i) {
        m_Lower.push_back(EndIndex(m_Ends, m_X[i]));
        // Must use the same sum that filled m_Ends: rows.xend[i] could differ from it in the last
        // bit, and the search would then land on a neighbouring end.
        m_Upper.push_back(EndIndex(m_Ends, m_X[i] + m_N[i]));
    }
    // Sized here because MeanRates writes it by index. That method is const but still fills this
    // shared buffer, so one model must not be evaluated on two threads at once.
    m_EndF.assign(m_Ends.size(), 0.0);
    return true;
}

bool FertLawModel::SetTolerance(double tolerance, std::string& err) {
    // Written as a negation so that NaN is refused as well.
    if (!(tolerance > 0.0)) {
        err = "Tolerance <= 0.0";
        return false;
    }
    m_Tolerance = tolerance;
    return true;
}

// Case does not matter. An unknown text is appended as given to the caller's message, and the
// current type stays.
bool FertLawModel::SetErrType(const std::string& text, const std::string& unknown, std::string& err) {
    const std::string upper = ToUpper(text);
    if (upper == "ABS") {
        m_ErrType = FertErrType::kAbs;
    } else if (upper == "POISSON") {
        m_ErrType = FertErrType::kPoisson;
    } else {
        err = unknown + text;
        return false;
    }
    return true;
}

void FertLawModel::SetFitFlags(const std::vector<int>& parameters, double flag) {
    for (const int k : parameters) m_Fit.SetFitFlag(k, flag);
}

double FertLawModel::MeanRate(std::span<const double> p, double x, double h) const {
    return (Cumulative(p, x + h) - Cumulative(p, x)) / h;
}

// Evaluates the law once per distinct end, then takes differences. With F = 0.2 at 15 and 0.7 at
// 20, the row [15, 20) has the mean (0.7 - 0.2) / 5 = 0.1.
void FertLawModel::MeanRates(std::span<const double> p, std::vector<double>& means) const {
    for (std::size_t j = 0; j < m_Ends.size(); ++j) m_EndF[j] = Cumulative(p, m_Ends[j]);
    means.resize(m_X.size());
    for (std::size_t i = 0; i < m_X.size(); ++i) means[i] = (m_EndF[m_Upper[i]] - m_EndF[m_Lower[i]]) / m_N[i];
}

// The value to minimise: a weighted sum over the rows plus the penalties, which apply under both
// error types.
double FertLawModel::Objective(std::span<const double> p) const {
    std::vector<double> means;
    MeanRates(p, means);
    double sum = 0.0;
    for (std::size_t i = 0; i < means.size(); ++i) {
        if (m_ErrType == FertErrType::kPoisson) {
            // The logarithm needs a positive rate. For an observed 0.1, a mean of 0 counts as 1e-6
            // and costs about 1.38, against about 0.33 for a mean of 0.1, so the fit is still
            // pushed away from it.
            const double m = means[i] > 0.0 ? means[i] : kLeastPoissonRate;
            sum += m_W[i] * (m - m_FR[i] * std::log(m));
        } else {
            const double d = means[i] - m_FR[i];
            sum += m_W[i] * d * d;
        }
    }
    for (const FertLawPenalty& penalty : m_Penalties) {
        // A penalty pulls parameter a towards parameter b, or towards a fixed target when b is
        // negative. With weight 4, a value of 3 and a target of 2.5 it adds 4 * 0.25 = 1.
        const double d = p[penalty.a] - (penalty.b >= 0 ? p[penalty.b] : penalty.target);
        sum += penalty.weight * d * d;
    }
    return sum;
}

// Poisson stages hand over the objective itself, since its terms are not squares; the others hand
// over residuals. The lambdas hold a pointer to this model, so a stage must not outlive it, and
// they own their scratch vectors to reuse them between evaluations.
FitStage FertLawModel::Stage(const FertLawStage& stage) {
    FitStage fit;
    fit.failure = stage.failure;
    if (m_ErrType == FertErrType::kPoisson) {
        fit.objective = [this, scratch = std::vector<double>()](std::span<const double> q) mutable {
            return Objective(ToParameters(q, scratch));
        };
        return fit;
    }
    // The same sum as residuals: root weight times the difference of each
    // interval, and the root of each penalty weight times its difference.
    fit.residualCount = static_cast<int>(m_X.size() + m_Penalties.size());
    fit.residuals = [this, means = std::vector<double>(), scratch = std::vector<double>()](
                        std::span<const double> q, std::span<double> r) mutable {
        const std::span<const double> p = ToParameters(q, scratch);
        MeanRates(p, means);
        // Squaring brings the weight back: weight 4 and a difference of 0.03 give the residual
        // 0.06 and the square 0.0036 = 4 * 0.0009.
        for (std::size_t i = 0; i < means.size(); ++i) r[i] = std::sqrt(m_W[i]) * (means[i] - m_FR[i]);
        // Penalty residuals follow those of the rows; residualCount above must count both.
        std::size_t j = means.size();
        for (const FertLawPenalty& penalty : m_Penalties) {
            const double d = p[penalty.a] - (penalty.b >= 0 ? p[penalty.b] : penalty.target);
            r[j++] = std::sqrt(penalty.weight) * d;
        }
    };
    return fit;
}

// Needs SetData first. The starts are set and converted, then checked, and then the stages run on
// the one m_Fit. p and objective are written only when every stage has succeeded, and objective is
// the value of the last one.
bool FertLawModel::Fit(std::vector<double>& p, double& objective, std::string& err) {
    if (m_X.size() != m_N.size() || m_X.size() != m_FR.size()) {
        err = m_Model + ": x, n and fr must have same size";
        return false;
    }
    m_Fit.ApplyStarts();
    // Works on a copy, because ToFitValues takes the whole vector and the results are put back one
    // by one.
    std::vector<double> values = m_Fit.Values();
    ToFitValues(values);
    for (int k = 0; k < Size(); ++k) m_Fit.SetValue(k, values[k]);
    for (int k = 0; k < Size(); ++k) {
        const double start = m_Fit.Values()[k];
        // Only parameters with a non-zero fit flag need a finite coordinate; one held fixed may
        // sit at a value the transform cannot reach.
        if (m_Fit.FitFlag(k) != 0.0 && !std::isfinite(m_Parameters[k].transform.Coordinate(start))) {
            err = "Err: " + m_Model + ": the start value " + PropertyValue(start).ToString() + " of " +
                  m_Parameters[k].name + " is outside the range the fit can reach.";
            return false;
        }
    }
    m_Fit.SetTolerance(m_Tolerance);
    double value = 0.0;
    for (const FertLawStage& stage : Stages()) {
        m_Fit.SetStageFlags(stage.parameters);
        if (!m_Fit.RunStage(Stage(stage), value, err)) return false;
    }
    std::vector<double> scratch;
    const std::span<const double> fitted = ToParameters(m_Fit.Values(), scratch);
    // The span owns nothing, so the values are copied out before scratch goes away.
    p.assign(fitted.begin(), fitted.end());
    objective = value;
    return true;
}

// A parameter named "a" gets the key A for its start and FITA for its fit flag. The reader is
// returned unread so that a build method can add keys of its own. Its handlers point to this
// model, which must outlive it.
ExtraInfoReader FertLawModel::Keys() {
    ExtraInfoReader reader;
    for (int k = 0; k < Size(); ++k) {
        const std::string name = ToUpper(m_Parameters[k].name);
        reader.Key(name, Number([this, k](double v, std::string&) {
            SetStart(k, v);
            return true;
        }));
        reader.Key("FIT" + name, Number([this, k](double v, std::string&) {
            SetFitFlag(k, v);
            return true;
        }));
    }
    reader.Key("FITALL", Number([this](double v, std::string&) {
        for (int k = 0; k < Size(); ++k) SetFitFlag(k, v);
        return true;
    }));
    reader.Key("TOL", Number([this](double v, std::string& err) { return SetTolerance(v, err); }));
    return reader;
}

// Fits each component alone before both together. With non-marital {0, 1} and marital {2, 3} the
// stages cover {2, 3}, then {0, 1}, then {0, 1, 2, 3}. Each text is the failure message of its
// stage.
std::vector<FertLawStage> ComponentStages(const std::string& model, const std::vector<int>& nonMarital,
                                          const std::vector<int>& marital) {
    std::vector<int> all = nonMarital;
    all.insert(all.end(), marital.begin(), marital.end());
    return {{model + ": Problem fitting marital component: ", marital},
            {model + ": Problem fitting non-marital component: ", nonMarital},
            {model + ": Problem fitting all: ", all}};
}

std::vector<std::string> ParameterNames(const FertLawModel& model) {
    std::vector<std::string> names;
    for (const FertLawParameter& parameter : model.Parameters()) names.emplace_back(parameter.name);
    return names;
}

// One zero per name, so the parameter table can be filled even before a build.
FertCurveBuildMethod::FertCurveBuildMethod(Form form)
    : m_Form(std::move(form)), m_Values(m_Form.names.size(), 0.0) {}

void FertCurveBuildMethod::Store(std::vector<double> values, double sse) {
    m_Values = std::move(values);
    m_SSE = sse;
    m_Built = true;
}

bool FertCurveBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    // Both values go to locals first, so f and F stay as they were when either is not finite.
    const double rate = Rate(m_Values, x);
    const double cumulative = Cumulative(m_Values, x);
    if (!CheckFiniteFertRate(rate, cumulative, err)) return false;
    f = rate;
    F = cumulative;
    return true;
}

bool FertCurveBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    for (std::size_t k = 0; k < m_Form.names.size(); ++k) table.At(m_Form.names[k]) = {PropertyValue(m_Values[k])};
    if (m_Form.reportsSSE) table.At("SSE") = {PropertyValue(m_SSE)};
    return true;
}

// Values are read in the order of the names, which is the order the law expects. A stored SSE is
// not read back: without data there is no misfit to report, so it becomes 0. A table that cannot
// be read leaves the current curve.
bool FertCurveBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<ParameterRow> rows;
    for (const std::string& name : m_Form.names) rows.push_back({name});
    std::vector<double> values;
    if (!ReadParameterValues(table, rows, {.emptyIsMissing = true, .missingStart = m_Form.missingStart}, values,
                             err)) {
        return false;
    }
    Store(std::move(values), 0.0);
    return true;
}

bool FertLawBuildMethod::ReadExtraInfo(FertLawModel& model, std::string& err) {
    return model.Keys().Read(GetExtraInfo(), err);
}

bool FertLawBuildMethod::Weights(const FertData& rows, std::vector<double>& weights, std::string& /*err*/) const {
    weights.assign(rows.x.size(), 1.0);
    return true;
}

// Each build starts from a new model, so starts, flags and tolerance set by an earlier extra info
// do not carry over. Store comes last, so a failed build keeps the previous parameters.
bool FertLawBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    const std::unique_ptr<FertLawModel> model = NewModel();
    if (!ReadExtraInfo(*model, err)) return false;
    FertData rows;
    if (!PrepareBuildRows(data, rows, "Empty fertility curve", err)) return false;
    std::vector<double> weights;
    if (!Weights(rows, weights, err) || !model->SetData(rows, weights, err)) return false;
    std::vector<double> p;
    double objective = 0.0;
    if (!model->Fit(p, objective, err)) return false;
    // The objective lands in m_SSE: the weighted squares plus penalties, or the Poisson sum under
    // that error type.
    Store(std::move(p), objective);
    return true;
}

FertComponentsBuildMethod::FertComponentsBuildMethod(std::vector<std::string> names, std::vector<int> nonMarital,
                                                     std::vector<int> marital, std::string unknownErrType)
    : FertLawBuildMethod(std::move(names)), m_NonMarital(std::move(nonMarital)), m_Marital(std::move(marital)),
      m_UnknownErrType(std::move(unknownErrType)) {}

bool FertComponentsBuildMethod::ReadExtraInfo(FertLawModel& model, std::string& err) {
    // These two members outlive a build, unlike the model, so they are reset first; otherwise a
    // PCURVE from an earlier text would still supply the weights.
    m_UsePCurve = false;
    m_PCurveHandle.clear();
    return model.Keys()
        .Key("FITMARITAL", Number([this, &model](double v, std::string&) {
            model.SetFitFlags(m_Marital, v);
            return true;
        }))
        .Key("FITNONMARITAL", Number([this, &model](double v, std::string&) {
            model.SetFitFlags(m_NonMarital, v);
            return true;
        }))
        .Key("PCURVE", Text([this](const std::string& handle, std::string&) {
            m_UsePCurve = true;
            m_PCurveHandle = handle;
            return true;
        }))
        .Key("ERRTYPE", Text([this, &model](const std::string& text, std::string& e) {
            return model.SetErrType(text, m_UnknownErrType, e);
        }))
        .Read(GetExtraInfo(), err);
}

// Without PCURVE every row weighs 1. With it, each weight is looked up by the row's start age and
// width, and weights is replaced only when all rows have an answer.
bool FertComponentsBuildMethod::Weights(const FertData& rows, std::vector<double>& weights, std::string& err) const {
    if (!m_UsePCurve) return FertLawBuildMethod::Weights(rows, weights, err);
    std::vector<double> w(rows.x.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (!Number(m_PCurveHandle, rows.x[i], rows.xend[i] - rows.x[i], w[i], err)) return false;
    }
    weights = std::move(w);
    return true;
}

namespace {

constexpr double kSampledTolerance = 1e-9;

}  // namespace

SampledLawBuildMethod::SampledLawBuildMethod(std::vector<std::string> names, std::string preprocessingFailed,
                                             std::string missingStart)
    : FertCurveBuildMethod(
          {.names = std::move(names), .reportsSSE = false, .builtFlag = false, .missingStart = std::move(missingStart)}),
      m_PreprocessingFailed(std::move(preprocessingFailed)), m_X(SampleAges()), m_FR(m_X.size(), 0.0) {}

// Samples the smoothed curve at the fixed ages, then fits the law by unweighted least squares.
// m_FR is filled before Start is called, so a law can take its starts from the sampled rates.
bool SampledLawBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    std::vector<double> rates;
    if (!SmoothedRates(data, m_Hybrid, m_X, m_PreprocessingFailed.c_str(), rates, err)) return false;
    m_FR = std::move(rates);
    std::vector<FitParameter> parameters;
    if (!Start(parameters, err)) return false;
    StagedFit fit(std::move(parameters));
    fit.SetTolerance(kSampledTolerance);
    FitStage stage;
    stage.residualCount = static_cast<int>(m_X.size());
    stage.residuals = [this](std::span<const double> p, std::span<double> r) {
        // Compares rates at single ages, not means over rows as FertLawModel does.
        for (std::size_t i = 0; i < m_X.size(); ++i) r[i] = Rate(p, m_X[i]) - m_FR[i];
    };
    double objective = 0.0;
    if (!fit.RunStage(stage, objective, err)) return false;
    Store(fit.Values(), objective);
    return true;
}

// Builds the caller's hybrid as a side effect. A failure in preparing or building is reported with
// the caller's text in place of the detailed message, while a failed query passes its own message
// on. rates is written only when all ages have been answered.
bool SmoothedRates(const FertData& data, HybridFertBuildMethod& hybrid, const std::vector<double>& ages,
                   const char* preprocessingFailed, std::vector<double>& rates, std::string& err) {
    FertData rows;
    std::string message;
    if (!PrepareFertData(data, rows, message) || !hybrid.BuildFromFR(rows, message)) {
        err = preprocessingFailed;
        return false;
    }
    std::vector<double> sampled(ages.size());
    for (std::size_t i = 0; i < ages.size(); ++i) {
        double F = 0.0;
        if (!hybrid.GetFR(ages[i], sampled[i], F, err)) return false;
    }
    rates = std::move(sampled);
    return true;
}

std::vector<double> SampleAges() {
    std::vector<double> ages;
    // Mid-year ages one year apart, from 12.5 to 49.5.
    for (int k = 0; k < 38; ++k) ages.push_back(12.5 + k);
    return ages;
}

double Trapezoid(const std::vector<double>& ages, const std::vector<double>& values) {
    double sum = 0.0;
    // Testing i + 1 against the size keeps empty input from wrapping below zero; fewer than two
    // ages give 0. Ages 12.5, 13.5, 14.5 with values 0, 0.1, 0.3 give 0.05 + 0.2 = 0.25. values
    // needs at least as many elements as ages.
    for (std::size_t i = 0; i + 1 < ages.size(); ++i) sum += 0.5 * (values[i] + values[i + 1]) * (ages[i + 1] - ages[i]);
    return sum;
}
