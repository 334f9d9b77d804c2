/*
 * Fits a fertility curve to a standard one by a straight line between their Gompits, then
 * tabulates the result as one-year rates. BuildFromFR reads the options and rows and takes one of
 * two fits, a linear regression on cumulative rates or a nonlinear fit of the rates; SetParameters
 * takes given values instead. Both routes meet in Finish, which turns the parameters and the
 * standard into the curve that answers queries. The standard's total travels with the parameters,
 * because Alpha and Beta have meaning only relative to it.
 */
#include "fertility/brass_fert.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fertility/fertility_pool.h"
#include "fertility/fertility_queries.h"
#include "numeric/linear_algebra.h"
#include "store/extra_info.h"
#include "store/parameter_table.h"
#include "store/text.h"

namespace {

const bool kRegistered = RegisterFertBuildMethod<BrassFertBuildMethod>("BRASS");

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// The two tests keep the logarithms in range: F / T at or below 0 has no finite logarithm, and at
// or above 1 the inner one is no longer negative. F = 1 with T = 2 gives -ln(0.6931) = 0.3665.
double Gompit(double F, double T) {
    if (F <= 0.0) return -kInf;
    if (F >= T) return kInf;
    return -std::log(-std::log(F / T));
}

// The infinite cases give back exactly 0 and T, so the ends of a schedule survive the round trip;
// 0.3665 with T = 2 returns to about 1.
double InverseGompit(double Y, double T) {
    if (Y == -kInf) return 0.0;
    if (Y == kInf) return T;
    return T * std::exp(-std::exp(-Y));
}

// The rows follow the Parameter enum. Alpha has a linear transform and may turn negative, while
// the squares keep TFR and Beta from doing so.
BrassFertModel::BrassFertModel()
    : FertLawModel("BrassFertModel",
                   {{"TFR", 2.0, FitTransform::Square(0.2), 0},
                    {"Alpha", 0.0, FitTransform::Linear(0.01), 1},
                    {"Beta", 1.0, FitTransform::Square(0.1), 2}},
                   1e-4) {}

// An infinite standard passes through unchanged, since a beta of 0 times infinity would be NaN.
double BrassFertModel::ModelGompit(double alpha, double beta, double standard) {
    return std::isinf(standard) ? standard : alpha + beta * standard;
}

bool BrassFertModel::SetData(const FertData& rows, const std::vector<double>& weights, const std::vector<double>& Ls,
                             const std::vector<double>& Hs, std::string& err) {
    const std::size_t n = rows.x.size();
    // Checked first because the loop below indexes Ls and Hs by row.
    if (weights.size() != n || Ls.size() != n || Hs.size() != n) {
        err = "Frates, Weights and Gompits must have same size";
        return false;
    }
    if (!FertLawModel::SetData(rows, weights, err)) return false;
    std::vector<std::pair<double, double>> ends;
    for (std::size_t i = 0; i < n; ++i) {
        ends.emplace_back(rows.x[i], Ls[i]);
        ends.emplace_back(rows.xend[i], Hs[i]);
    }
    // Adjoining rows share an age, the end of one being the start of the next. Sorting brings such
    // pairs together and one is kept, so rows 15-20 and 20-25 leave the ages 15, 20, 25. Were the
    // Gompits at a shared age to differ, the lower would stay, as it sorts first.
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               ends.end());
    m_Ages.clear();
    m_Gompits.clear();
    for (const auto& [age, gompit] : ends) {
        m_Ages.push_back(age);
        m_Gompits.push_back(gompit);
    }
    return true;
}

double BrassFertModel::Cumulative(std::span<const double> p, double x) const {
    // x is meant to be a start or end given to SetData. An age between two of them takes the
    // Gompit of the next one up, and x must not lie above the last, because the index is used
    // unchecked.
    const std::size_t j = std::lower_bound(m_Ages.begin(), m_Ages.end(), x) - m_Ages.begin();
    return InverseGompit(ModelGompit(p[kAlpha], p[kBeta], m_Gompits[j]), p[kTFR]);
}

std::vector<FertLawStage> BrassFertModel::Stages() const {
    return {{"BrassFertModel: Problem fitting all: ", {kTFR, kAlpha, kBeta}}};
}

bool BrassFertBuildMethod::ReadExtraInfo(std::string& err) {
    // The first element replaces m_Standard. FITTYPE is matched without regard to case, and
    // without it m_FitType keeps its value.
    return ExtraInfoReader()
        .Position(Text(m_Standard))
        .Key("FITTYPE", Text([this](const std::string& value, std::string& e) {
            const std::string upper = ToUpper(value);
            if (upper == "CFR") {
                m_FitType = 0;
            } else if (upper == "FR") {
                m_FitType = 1;
            } else {
                e = "Unknown FitType: " + upper;
                return false;
            }
            return true;
        }))
        .Read(GetExtraInfo(), err);
}

bool BrassFertBuildMethod::StandardCumulative(const std::vector<double>& ages, std::vector<double>& F,
                                              std::string& err) const {
    std::vector<double> values(ages.size());
    for (std::size_t k = 0; k < ages.size(); ++k) {
        if (!CumFertRate(m_Standard, ages[k], values[k], err)) return false;
    }
    double total = 0.0;
    // The total is not passed on; the call only requires that the standard can answer it. F is
    // assigned after every query has succeeded, so a failure leaves the caller's vector as it was.
    if (!TotalFertRate(m_Standard, total, err)) return false;
    F = std::move(values);
    return true;
}

bool BrassFertBuildMethod::StandardGompits(const std::vector<double>& ages, std::vector<double>& gompits, double& Ts,
                                           std::string& err) const {
    std::vector<double> F;
    if (!StandardCumulative(ages, F, err)) return false;
    // The ages must ascend, as the last one sets the scale and so gets Gompit +infinity. No ages
    // count as a total of 0 and fail below, as does a NaN.
    const double total = F.empty() ? 0.0 : F.back();
    if (!(total > 0.0)) {
        err = "Non-positive StdTFR";
        return false;
    }
    gompits.resize(F.size());
    for (std::size_t k = 0; k < F.size(); ++k) gompits[k] = Gompit(F[k], total);
    Ts = total;
    return true;
}

bool BrassFertBuildMethod::FitCFR(const FertData& rows, Fitted& fitted, std::string& err) const {
    // Needs at least one row. ages and C have one entry more than there are rows, and each width
    // runs from the previous end, so the rows are taken as adjoining. Rates 0.1 on 15-20 and 0.2
    // on 20-25 give C = 0, 0.5, 1.5.
    std::vector<double> ages = {rows.x[0]}, C = {0.0};
    for (int k = 0; k < rows.n; ++k) {
        ages.push_back(rows.xend[k]);
        C.push_back(C.back() + (ages[k + 1] - ages[k]) * rows.fr[k]);
    }
    const double tfr = C.back();
    if (!(tfr > 0.0)) {
        err = "Non-positive TFR";
        return false;
    }
    std::vector<double> standard;
    double Ts = 0.0;
    if (!StandardGompits(ages, standard, Ts, err)) return false;
    // Regression of the curve's finite Gompits on the standard's.
    std::vector<std::vector<double>> a;
    std::vector<double> b;
    for (std::size_t k = 0; k < ages.size(); ++k) {
        const double Y = Gompit(C[k], tfr);
        // C starts at 0 and ends at tfr, so the first and last points are infinite and drop out.
        // From n rows at most n - 1 points remain, and a single row ends in the message below.
        if (std::isfinite(Y) && std::isfinite(standard[k])) {
            a.push_back({1.0, standard[k]});
            b.push_back(Y);
        }
    }
    if (a.empty()) {
        err = "No finite Gompits";
        return false;
    }
    // The columns of a set the order: line[0] is the intercept Alpha, line[1] the slope Beta.
    std::vector<double> line(2);
    if (!LSQSolve(a, b, line, err)) return false;
    // A slope that is not positive turns the standard's schedule round: the
    // curve's cumulative rate would fall with age.
    if (!(line[1] > 0.0)) {
        err = "Non-positive Beta in Brass fit";
        return false;
    }
    fitted = {.tfr = tfr, .alpha = line[0], .beta = line[1], .standardTotal = Ts};
    return true;
}

// Both Gompits of a row are relative to the standard's cumulative rate at
// the last end age, so that the last row's end has Gompit +infinity and the
// model's cumulative rate reaches its TFR there.
bool BrassFertBuildMethod::FitFR(const FertData& rows, Fitted& fitted, std::string& err) const {
    std::vector<double> Hs, starts;
    double Ts = 0.0;
    // The starts come as plain cumulative rates because StandardGompits would scale them by the
    // value at the last start. Using Ts for both ends gives an age shared by two rows the same
    // Gompit.
    if (!StandardGompits(rows.xend, Hs, Ts, err) || !StandardCumulative(rows.x, starts, err)) return false;
    std::vector<double> Ls(starts.size());
    for (std::size_t j = 0; j < starts.size(); ++j) Ls[j] = Gompit(starts[j], Ts);
    BrassFertModel model;
    std::vector<double> p;
    double objective = 0.0;
    // Every row has weight 1, whatever its width.
    if (!model.SetData(rows, std::vector<double>(rows.x.size(), 1.0), Ls, Hs, err) ||
        !model.Fit(p, objective, err)) {
        return false;
    }
    using M = BrassFertModel;
    fitted = {.tfr = p[M::kTFR], .alpha = p[M::kAlpha], .beta = p[M::kBeta], .standardTotal = Ts};
    return true;
}

bool BrassFertBuildMethod::StandardCurve(const Fitted& fitted, std::vector<double>& ages,
                                         std::vector<double>& gompits, std::string& err) const {
    const Fertility* standard = GetFertility(m_Standard, err);
    if (standard == nullptr) return false;
    const double lo = standard->GetMinAge(), hi = standard->GetMaxAge();
    // Counts whole steps from lo without passing hi: 12 to 55 gives 44 ages, 12 to 54.5 gives 43.
    const double m = std::floor(hi - lo + 1.0);
    std::vector<double> a;
    for (int k = 0; k < m; ++k) a.push_back(lo + k);
    std::vector<double> F;
    if (!StandardCumulative(a, F, err)) return false;
    gompits.resize(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        // The scale must be the one the parameters were fitted on. Ages where the standard has
        // reached that total get +infinity, so the curve stays at its TFR and has rate 0 from
        // there on.
        gompits[k] = BrassFertModel::ModelGompit(fitted.alpha, fitted.beta, Gompit(F[k], fitted.standardTotal));
    }
    ages = std::move(a);
    return true;
}

bool BrassFertBuildMethod::GompitsToRates(const std::vector<double>& ages, const std::vector<double>& gompits,
                                          double tfr, FertData& rows, std::string& err) {
    if (ages.empty()) {
        err = "Empty curve";
        return false;
    }
    FertData out;
    // n ages make n - 1 rows, each the rise in cumulative rate divided by its width; 0.5 at 20 and
    // 0.6 at 21 give 0.1. Each end value is carried over as the next start.
    double previous = InverseGompit(gompits[0], tfr);
    for (std::size_t k = 0; k + 1 < ages.size(); ++k) {
        const double next = InverseGompit(gompits[k + 1], tfr);
        out.x.push_back(ages[k]);
        out.xend.push_back(ages[k + 1]);
        out.use.push_back(1.0);
        out.fr.push_back((next - previous) / (ages[k + 1] - ages[k]));
        previous = next;
    }
    out.n = static_cast<int>(out.x.size());
    rows = std::move(out);
    return true;
}

bool BrassFertBuildMethod::Finish(const Fitted& fitted, std::string& err) {
    std::vector<double> ages, gompits;
    FertData rows;
    if (!StandardCurve(fitted, ages, gompits, err) || !GompitsToRates(ages, gompits, fitted.tfr, rows, err)) {
        return false;
    }
    auto curve = std::make_unique<HybridFertBuildMethod>();
    if (!curve->BuildFromFR(rows, err)) return false;
    // The members change only after the new curve has built, so a failure keeps the earlier curve
    // together with its Alpha, Beta and TFR.
    m_Final = std::move(curve);
    m_TFR = fitted.tfr;
    m_Alpha = fitted.alpha;
    m_Beta = fitted.beta;
    return true;
}

bool BrassFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    // The options come first, since they name the standard and choose the fit.
    if (!ReadExtraInfo(err)) return false;
    FertData rows;
    if (!PrepareBuildRows(data, rows, "Empty fertility curve", err)) return false;
    Fitted fitted;
    const bool fit = m_FitType == 0 ? FitCFR(rows, fitted, err) : FitFR(rows, fitted, err);
    return fit && Finish(fitted, err);
}

bool BrassFertBuildMethod::SetParameters(double alpha, double beta, double tfr, const std::string& standard,
                                         std::string& err) {
    // Set before the extra info is read, so that a handle there takes precedence over the
    // argument.
    m_Standard = standard;
    if (!ReadExtraInfo(err)) return false;
    Fitted fitted{.tfr = tfr, .alpha = alpha, .beta = beta};
    // No data rows set a last age here, so the scale is the standard's full total.
    if (!TotalFertRate(m_Standard, fitted.standardTotal, err)) return false;
    return Finish(fitted, err);
}

// Needs m_Final, the pointer that IsBuilt tests.
bool BrassFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    return m_Final->GetFR(x, f, F, err);
}

bool BrassFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    // Cleared first, so the table holds these four properties and nothing from earlier use.
    table.Clear();
    table.At("Alpha") = {PropertyValue(m_Alpha)};
    table.At("Beta") = {PropertyValue(m_Beta)};
    table.At("TFR") = {PropertyValue(m_TFR)};
    table.At("Standard") = {PropertyValue(m_Standard)};
    return true;
}

bool BrassFertBuildMethod::SetParametersTable(const PropertyTable& table, std::string& err) {
    std::vector<double> v;
    // v comes in the order of the names listed here, which is also the argument order of
    // SetParameters below; the two must change together.
    if (!ReadParameterValues(table, {{"Alpha"}, {"Beta"}, {"TFR"}}, {.emptyIsMissing = true}, v, err)) return false;
    const PropertyVector* standard = table.Find("Standard");
    const std::string handle = standard != nullptr && !standard->empty() ? standard->front().ToString() : "";
    return SetParameters(v[0], v[1], v[2], handle, err);
}
