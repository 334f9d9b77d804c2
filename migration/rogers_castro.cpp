#include "migration/rogers_castro.h"

#include <algorithm>
#include <cmath>

#include "population/pcurve_pool.h"
#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/text.h"
#include "store/parameter_table.h"

const std::array<int, kRcParamCount> kRogersCastroTableOrder = {
    kRcA1, kRcAlpha1, kRcA2, kRcAlpha2, kRcMu2, kRcLambda2, kRcA3, kRcAlpha3, kRcMu3, kRcLambda3, kRcA4, kRcAlpha4, kRcC};

bool RogersCastroMigrationBuildMethod::BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf,
                                                   double /*openPersonYears*/, std::string& err) {
    std::size_t k = std::min(xend.size(), sf.size());
    if (k > 0 && std::isinf(xend[k - 1])) --k;
    if (k < 13) {
        err = "ROGER_CASTRO: number of points less than 13";
        return false;
    }
    MigrationProbData data;
    data.n = static_cast<std::uint32_t>(k);
    double previousEnd = 0.0, previousSF = 1.0;
    for (std::size_t i = 0; i < k; ++i) {
        data.x.push_back(previousEnd);
        data.xend.push_back(xend[i]);
        data.use.push_back(1.0);
        data.value.push_back(1.0 - sf[i] / previousSF);
        previousEnd = xend[i];
        previousSF = sf[i];
    }
    return BuildFromMP(data, 0.0, err);
}

bool RogersCastroMigrationBuildMethod::BuildFromMR(const MigrationRateData& /*data*/, std::string& err) {
    err = "BuildFromMR not yet implemented";
    return false;
}

bool RogersCastroMigrationBuildMethod::BuildFromGP(const GroupedProbData& /*data*/, double /*openLifeExp*/,
                                                   std::string& err) {
    err = "BuildFromGP not yet implemented for this buildmethod";
    return false;
}

bool RogersCastroMigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double /*openLifeExp*/,
                                                   std::string& err) {
    std::size_t rows = std::min<std::size_t>(data.n, std::min(data.x.size(), std::min(data.xend.size(), data.value.size())));
    if (rows > 0 && std::isinf(data.xend[rows - 1])) --rows;
    if (rows < 13) {
        err = "ROGER_CASTRO: number of points less than 13";
        return false;
    }
    std::vector<double> x(data.x.begin(), data.x.begin() + rows);
    std::vector<double> q(data.value.begin(), data.value.begin() + rows);
    std::vector<double> n(rows), w(rows, 1.0);
    for (std::size_t i = 0; i < rows; ++i) n[i] = data.xend[i] - x[i];
    RogersCastroModel model;
    if (!ParseExtraInfo(GetExtraInfo(), model, err)) return false;
    if (m_UsePCurve) {
        for (std::size_t i = 0; i < rows; ++i)
            if (!Number(m_PCurveHandle, x[i], 1.0, w[i], err)) return false;
    }
    if (!model.SetData(x, n, q, w, err)) return false;
    RogersCastroParams fitted{};
    double minimum = 0.0;
    if (!(m_LRFit ? model.FitWithTests(fitted, minimum, err) : model.FitOrReduce(fitted, minimum, err))) return false;
    m_Params = fitted;
    m_SSE = minimum;
    const double lastEnd = data.xend[rows - 1];
    return BuildCurve(m_Params, lastEnd > 90.0 ? lastEnd : 90.0, err);
}

bool RogersCastroMigrationBuildMethod::BuildCurve(const RogersCastroParams& params, double maxAge,
                                                  std::string& err) {
    RogersCastroModel model;
    if (!ParseExtraInfo(GetExtraInfo(), model, err)) return false;
    if (!(maxAge <= kMaxCurveAge)) {
        err = "ROGERS_CASTRO: the maximum age " + FormatNumber(maxAge) + " is not a number of at most 1000";
        return false;
    }
    const int last = maxAge > 0.0 ? static_cast<int>(maxAge) : 0;
    std::vector<double> ages, sf;
    double survival = 1.0;
    for (int j = 0; j < last; ++j) {
        const double v = model.Value(params, j);
        // The curve needs probabilities below 1; the unscaled schedule can
        // reach 1 where its components add up.
        if (!(v >= 0.0 && v < 1.0)) {
            err = "ROGERS_CASTRO: one-year migration probability " + FormatNumber(v) + " at age " +
                  IntToString(j) + " is not in [0, 1); the schedule needs MODELTYPE=SCALED or other parameters";
            return false;
        }
        survival *= 1.0 - v;
        ages.push_back(j + 1.0);
        sf.push_back(survival);
    }
    return m_Curve.BuildFromSF(ages, sf, 0.0, err);
}

bool RogersCastroMigrationBuildMethod::DoSF(double x, double& S, double& SSF, std::string& err) const {
    return m_Curve.SF(x, S, SSF, err);
}

bool RogersCastroMigrationBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    for (int p : kRogersCastroTableOrder) table.At(kRogersCastroNames[p]) = {PropertyValue(m_Params[p])};
    table.At("SSE") = {PropertyValue(m_SSE)};
    return true;
}

bool RogersCastroMigrationBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<ParameterRow> rows;
    for (int p : kRogersCastroTableOrder) rows.push_back({kRogersCastroNames[p]});
    std::vector<double> v;
    if (!ReadParameterValues(table, rows, {}, v, err)) return false;
    for (std::size_t i = 0; i < rows.size(); ++i) m_Params[kRogersCastroTableOrder[i]] = v[i];
    m_SSE = 0.0;
    return BuildCurve(m_Params, 90.0, err);
}

bool RogersCastroMigrationBuildMethod::ParseExtraInfo(const std::vector<PropertyValue>& elements,
                                                      RogersCastroModel& model, std::string& err) {
    // A number for a model setting that takes any value.
    const auto component = [&model](void (RogersCastroModel::*set)(double)) {
        return Number([&model, set](double x, std::string&) {
            (model.*set)(x);
            return true;
        });
    };
    ExtraInfoReader reader;
    for (int p = 0; p < kRcParamCount; ++p) {
        const std::string name = ToUpper(kRogersCastroNames[p]);
        reader.Key(name, Number([&model, p](double x, std::string& e) { return model.SetStart(p, x, e); }));
        reader.Key("FIT" + name, Number([&model, p](double x, std::string&) {
                       model.SetFit(p, x);
                       return true;
                   }));
    }
    return reader.Key("FITCHILDHOOD", component(&RogersCastroModel::SetFitChildhood))
        .Key("FITLABOUR", component(&RogersCastroModel::SetFitLabour))
        .Key("FITRETIRE", component(&RogersCastroModel::SetFitRetire))
        .Key("FITELDERLY", component(&RogersCastroModel::SetFitElderly))
        .Key("SIGLEV", Number([&model](double x, std::string& e) { return model.SetSigLev(x, e); }))
        .Key("LRFIT", Flag(m_LRFit))
        .Key("ERRTYPE", Text([&model](const std::string& v, std::string& e) { return model.SetErrType(v, e); }))
        .Key("MODELTYPE", Text([&model](const std::string& v, std::string& e) { return model.SetModelType(v, e); }))
        .Key("PCURVE", AndThen(Text(m_PCurveHandle), [this] { m_UsePCurve = true; }))
        .Key("PARAMS", Text([this, &model](const std::string& v, std::string& e) { return ApplyParams(v, model, e); }))
        .Read(elements, err);
}

bool RogersCastroMigrationBuildMethod::ApplyParams(const std::string& value, RogersCastroModel& model,
                                                   std::string& err) {
    const std::vector<std::string> pieces = Split(value, '|');
    if (pieces.empty()) {
        err = "No parameters specified in string " + value;
        return false;
    }
    std::vector<double> numbers;
    for (const std::string& piece : pieces) {
        double number = 0.0;
        if (!ParseDouble(piece, number)) {
            err = "Problem converting parameter " + piece + " to a float";
            return false;
        }
        numbers.push_back(number);
    }
    if (numbers.size() != kRcParamCount) {
        err = "String " + value + " does not specify 13 values";
        return false;
    }
    RogersCastroParams starts{};
    for (int i = 0; i < kRcParamCount; ++i) starts[kRogersCastroTableOrder[i]] = numbers[i];
    return model.SetStarts(starts, err);
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<RogersCastroMigrationBuildMethod>("ROGERS_CASTRO");
}  // namespace
