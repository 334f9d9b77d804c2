/*
 * Estimates yearly return probabilities by penalised scoring on multi-year migration rows and
 * turns them into a survival curve that can be queried. Calibrate sets the order: the rows are
 * read first, Prepare then parses the settings and fills the per-age vectors, the row weights and
 * the basis, and Fit works on these shared members. With a negative penalty, ChoosePenalty runs
 * Fit at trial penalties and compares Criterion values, and Calibrate fits once more at the chosen
 * one. BuildCurve stores the grid and the curve that GetReturnGrid and ReturnProb read afterwards.
 */
#include "migration/return_migration.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "migration/migration_queries.h"
#include "migration/spline_settings.h"
#include "numeric/linear_algebra.h"
#include "numeric/penalty_search.h"
#include "numeric/search_budget.h"
#include "population/pcurve_pool.h"
#include "store/build_method.h"
#include "store/extra_info.h"
#include "store/numbers.h"
#include "store/text.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

}  // namespace

// Only stores the elements. They are parsed in Prepare, so a bad key or value is reported there
// and not here.
bool ReturnMigrationCalibrator::SetExtraInfo(const std::vector<PropertyValue>& elements) {
    m_ExtraInfo = elements;
    return true;
}

// Needed when Prepare is called on its own; Calibrate overwrites the handle with its own argument.
bool ReturnMigrationCalibrator::SetOneYearHandle(const std::string& handle) {
    m_OneYearHandle = handle;
    return true;
}

bool ReturnMigrationCalibrator::SetMinAge(double value, std::string& err) {
    return SetSplineMinAge(m_Settings, value, err);
}

bool ReturnMigrationCalibrator::SetMaxAge(double value, std::string& err) {
    return SetSplineMaxAge(m_Settings, value, err);
}

// ---- extra info ----

bool ReturnMigrationCalibrator::ParseExtraInfo(std::string& err) {
    ExtraInfoReader reader;
    AddScoringKeys(AddSplineKeys(reader, m_Settings), m_Settings);
    return reader.Key("STANDARD", HandleOrNumber(m_Standard, {Above(0.0, "Flat standard must be positive")}))
        .Key("PCURVE", HandleOrNumber(m_Pop, {Above(0.0, "Flat population must be positive")}))
        .Key("ONEYEARPCURVE", HandleOrNumber(m_OneYearPop, {Above(0.0, "Flat population must be positive")}))
        .Read(m_ExtraInfo, err);
}

// ---- data ----

bool ReturnMigrationCalibrator::ReadRows(const std::string& multiYearHandle, std::string& err) {
    MigrationProbData data;
    double openLifeExp = 0.0;
    if (!ReadIntervalProbabilities(multiYearHandle, data, openLifeExp, err)) return false;
    m_X = data.x;
    m_Xend = data.xend;
    m_P = data.value;
    m_RowCount = static_cast<int>(data.n);
    return true;
}

void ReturnMigrationCalibrator::Years(std::size_t i, int& a, int& b) const {
    // Clamped in double before the conversion: an open row ends at +infinity.
    const double limit = m_Settings.maxAge + 1.0;
    a = static_cast<int>(std::min(std::max(m_X[i], 0.0), limit));
    b = static_cast<int>(std::min(limit, m_Xend[i]));
}

bool ReturnMigrationCalibrator::ReadOneYearProbs(std::string& err) {
    m_Q.assign(m_Settings.maxAge + 1, 0.0);
    for (int d = 0; d <= m_Settings.maxAge; ++d) {
        if (!MigrationProb(m_OneYearHandle, d, 1.0, m_Q[d], err)) return false;
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(m_Q[d] > 0.0)) {
            err = "Non-positive one-year probability";
            return false;
        }
    }
    return true;
}

bool ReturnMigrationCalibrator::ReadStandardProbs(std::string& err) {
    m_S.assign(m_Settings.maxAge + 1, m_Standard.number);
    if (m_Standard.isNumber) return true;
    for (int d = 0; d <= m_Settings.maxAge; ++d) {
        if (!MigrationProb(m_Standard.handle, d, 1.0, m_S[d], err)) return false;
        // The fitted probability is this value times an exponential, so a zero here would hold the
        // return probability at 0 whatever the coefficients.
        if (!(m_S[d] > 0.0)) {
            err = "Non-positive standard probability";
            return false;
        }
    }
    return true;
}

// One weight per row already read. Before ReadRows the row count is 0 and nothing is looked up,
// which lets Prepare run without data.
bool ReturnMigrationCalibrator::ReadWeights(std::string& err) {
    m_W.assign(m_RowCount, m_Pop.number);
    if (m_Pop.isNumber) return true;
    for (int i = 0; i < m_RowCount; ++i)
        if (!Number(m_Pop.handle, m_X[i], 1.0, m_W[i], err)) return false;
    return true;
}

bool ReturnMigrationCalibrator::InitialReturnLevel(double& r0, std::string& err) const {
    double sum = 0.0;
    for (int i = 0; i < m_RowCount; ++i) {
        // Rows of one year or less are skipped, which also keeps n - 1 in the divisor above 0.
        const double n = m_Xend[i] - m_X[i];
        // An open row contributes its limit, 0.
        if (!(n > 1.0) || std::isinf(n)) continue;
        double m0 = 0.0;
        if (!MigrationProb(m_OneYearHandle, m_X[i], n, m0, err)) return false;
        // A row with n = 5, M0 = 0.4 and P = 0.3 adds 2 * 0.25 / 4 = 0.125. A row observed at or
        // above M0 shows no return and adds nothing.
        if (m0 > m_P[i]) sum += 2.0 * (1.0 - m_P[i] / m0) / (n - 1.0);
    }
    // Skipped rows still count in the divisor, so they pull the level towards 0. Without rows the
    // level is 0 and the check below fails.
    r0 = m_RowCount > 0 ? sum / m_RowCount : 0.0;
    if (!(r0 > 0.0) || !std::isfinite(r0)) {
        err = "No positive solution to return probs";
        return false;
    }
    return true;
}

// Needs the weights, the one-year probabilities and the rows in place. A flat one-year population
// of 0 can only be the default, because the parser refuses values that are not positive.
bool ReturnMigrationCalibrator::AdjustWeights(std::string& err) {
    // Without a one-year population every term is 0.
    if (m_OneYearPop.isNumber && m_OneYearPop.number == 0.0) return true;
    double r0 = 0.0;
    if (!InitialReturnLevel(r0, err)) return false;
    for (int i = 0; i < m_RowCount; ++i) {
        int a = 0, b = 0;
        Years(i, a, b);
        double f = 1.0, sum = 0.0;
        for (int j = a; j < b; ++j) {
            double population = m_OneYearPop.number;
            if (!m_OneYearPop.isNumber && !Number(m_OneYearPop.handle, j, 1.0, population, err)) return false;
            double h = f;
            for (int l = j + 1; l < b; ++l) h *= 1.0 - r0 - m_Q[l];
            // A zero observed probability or a zero population makes the term 0 instead of
            // dividing by zero.
            const double m = m_P[i] != 0.0 ? m_Q[j] / m_P[i] : 0.0;
            const double t = population != 0.0 ? m_W[i] / population : 0.0;
            sum += t * m * h * h;
            f = (1.0 - f) * m_Q[j] + (1.0 - r0) * f;
        }
        // The weight changes only after the sum is complete, since each term uses the unadjusted
        // weight. A weight of 3000 with a sum of 0.5 becomes 2000.
        m_W[i] /= 1.0 + sum;
    }
    return true;
}

bool ReturnMigrationCalibrator::BuildBasis(std::string& err) {
    std::vector<double> breakpoints;
    if (!ScoringBreakpoints(m_Settings, breakpoints, err)) return false;
    if (!BuildWholeAgeBasis(breakpoints, m_Settings.degree, m_Settings.penaltyOrder, m_Settings.maxAge, m_Basis, err))
        return false;
    // Fit takes the number of coefficients from the size of this vector and ignores its values, so
    // the basis must be built before any fit.
    m_Coefficients.assign(m_Basis.Count(), 0.0);
    return true;
}

// The order matters: parsing fixes MaxAge, which sizes the per-age vectors, and the weight
// adjustment reads both the one-year probabilities and the raw weights.
bool ReturnMigrationCalibrator::Prepare(std::string& err) {
    return ParseExtraInfo(err) && ReadOneYearProbs(err) && ReadStandardProbs(err) && ReadWeights(err) &&
           AdjustWeights(err) && BuildBasis(err);
}

// ---- fit ----

bool ReturnMigrationCalibrator::Fit(double lambda, FitResult& result, std::string& err) const {
    double r0 = 0.0;
    if (!InitialReturnLevel(r0, err)) return false;
    const std::size_t k = m_Coefficients.size();
    double meanStandard = 0.0;
    for (double s : m_S) meanStandard += s;
    meanStandard /= static_cast<double>(m_S.size());
    // Equal coefficients give a constant exponent wherever the B-splines sum to one, so the start
    // is the standard schedule rescaled to have mean r0.
    std::vector<double> a(k, std::log(r0 / meanStandard));
    // Counts the leading rows that end by MaxAge + 1 and stops at the first that reaches further,
    // so the order of the rows decides which ones enter the fit.
    m_FitRowCount = 0;
    while (m_FitRowCount < m_RowCount && m_Xend[m_FitRowCount] <= m_Settings.maxAge + 1.0) ++m_FitRowCount;

    std::vector<double> predicted(m_FitRowCount, 0.0);
    Matrix jacobian(m_FitRowCount, std::vector<double>(k, 0.0));
    Matrix inverse;
    // There is no convergence test: the steps end at MaxIts or when the search budget refuses
    // another.
    for (int it = 0; it < m_Settings.maxIts && SearchBudget::Allows(it); ++it) {
        std::vector<double> r(m_Settings.maxAge + 1);
        for (int d = 0; d <= m_Settings.maxAge; ++d) {
            double eta = 0.0;
            for (std::size_t c = 0; c < k; ++c) eta += m_Basis.rows[d][c] * a[c];
            r[d] = m_S[d] * std::exp(eta);
        }
        Matrix h(k, std::vector<double>(k, 0.0));
        std::vector<double> v(k, 0.0);
        for (int i = 0; i < m_FitRowCount; ++i) {
            int lo = 0, hi = 0;
            Years(i, lo, hi);
            double s = 1.0;
            std::vector<double> g(k, 0.0);
            // s is the share not away, starting at 1. With q = 0.1 and r = 0.2 in two years it
            // goes 1, 0.9, then 0.9 * 0.9 + 0.1 * 0.2 = 0.83, so M = 0.17.
            for (int j = lo; j < hi; ++j) {
                // g carries the derivative of M = 1 - s for each coefficient, using dr/da = r * B.
                // It must be updated before s, because it needs the share at the start of the
                // year.
                for (std::size_t c = 0; c < k; ++c) g[c] = g[c] * (1.0 - m_Q[j] - r[j]) - (1.0 - s) * r[j] * m_Basis.rows[j][c];
                s = s * (1.0 - m_Q[j]) + (1.0 - s) * r[j];
            }
            const double m = 1.0 - s;
            predicted[i] = m;
            // A row that covers no whole year predicts nothing: it stays out.
            if (m == 0.0) {
                std::fill(jacobian[i].begin(), jacobian[i].end(), 0.0);
                continue;
            }
            // Stored relative to M, as the derivative of ln M; the information matrix, the score
            // and the dimension below all rely on this scaling.
            for (std::size_t c = 0; c < k; ++c) jacobian[i][c] = g[c] / m;
            for (std::size_t u = 0; u < k; ++u) {
                for (std::size_t w = 0; w < k; ++w) h[u][w] += m_W[i] * m * jacobian[i][u] * jacobian[i][w];
                v[u] += m_W[i] * (m_P[i] - m) * jacobian[i][u];
            }
        }
        // Adding h * a to the score makes the solution the new coefficients themselves and not an
        // increment to them.
        for (std::size_t u = 0; u < k; ++u)
            for (std::size_t w = 0; w < k; ++w) v[u] += h[u][w] * a[w];
        Matrix system = h;
        for (std::size_t u = 0; u < k; ++u)
            for (std::size_t w = 0; w < k; ++w) system[u][w] += lambda * m_Basis.penalty[u][w];
        std::vector<double> solution;
        if (!SolveSvdGeneral(system, v, 1e-10, solution, inverse, err)) return false;
        a = solution;
    }
    // The predictions, derivatives and inverse used here come from the last scoring step,
    // evaluated at the coefficients that entered it.
    double ed = 0.0, deviance = 0.0;
    for (int i = 0; i < m_FitRowCount; ++i) {
        const double m = predicted[i];
        if (m == 0.0) continue;
        double quad = 0.0;
        for (std::size_t u = 0; u < k; ++u)
            for (std::size_t w = 0; w < k; ++w) quad += jacobian[i][u] * inverse[u][w] * jacobian[i][w];
        // Summed over rows, this is the trace of the inverse penalised matrix times the
        // unpenalised one, the effective number of parameters, which shrinks as lambda grows.
        ed += m_W[i] * m * quad;
        deviance += -2.0 * m_W[i] * (m_P[i] * std::log(m) - m);
    }
    result.coefficients = a;
    result.deviance = deviance;
    result.dimension = ed;
    return true;
}

double ReturnMigrationCalibrator::Criterion(const FitResult& fit) const {
    // AIC charges 2 per effective parameter, BIC the log of the row count: with 10 rows about
    // 2.30.
    const double penaltyPerDimension = m_Settings.infoType == 1 ? 2.0 : std::log(static_cast<double>(m_RowCount));
    return fit.deviance + penaltyPerDimension * fit.dimension;
}

// Bracketing on the penalty itself from 1 and 50, then golden section. A fit
// that fails at the first trial ends the choice with its message; later
// failed fits only score NaN.
bool ReturnMigrationCalibrator::ChoosePenalty(double& lambda, std::string& err) const {
    PenaltySearchRule rule;
    rule.start = 1.0;
    rule.second = 50.0;
    rule.halving = PenaltyHalving::kWhileNotAtOrBelow;
    rule.bracketScale = PenaltyScale::kLinear;
    rule.bracketFailure = "PTopals: bracketing failed";
    rule.notFinite = "Err: The information criterion of the return calibration is not a number at penalty ";
    bool first = true;
    const LineFunction criterion = [this, &first](double penalty, double& value, std::string& message) {
        FitResult fit;
        // Kept apart from message so that a later failed fit, which only scores NaN, leaves no
        // error text behind.
        std::string fitError;
        const bool fitted = Fit(penalty, fit, fitError);
        if (first && !fitted) {
            message = fitError;
            return false;
        }
        first = false;
        value = fitted ? Criterion(fit) : std::numeric_limits<double>::quiet_NaN();
        return true;
    };
    PenaltyChoice choice;
    if (!SearchPenalty(criterion, rule, choice, err)) return false;
    lambda = choice.penalty;
    return true;
}

// Evaluates every age up to MaxAge, including ages beyond the data, where the penalty is what ties
// the coefficients down. With a standard of 1, a zero exponent there gives a probability of 1 and
// is refused.
bool ReturnMigrationCalibrator::BuildCurve(const std::vector<double>& coefficients, std::string& err) {
    const int n = m_Settings.maxAge + 1;
    std::vector<double> probs(n, 0.0);
    for (int d = 0; d < n; ++d) {
        double eta = 0.0;
        for (std::size_t c = 0; c < coefficients.size(); ++c) eta += m_Basis.rows[d][c] * coefficients[c];
        const double r = m_S[d] * std::exp(eta);
        // exp() is unbounded above: a probability of 1 or more empties the
        // curve's interval.
        if (!(r >= 0.0 && r < 1.0)) {
            err = "Err: Calibrated return probability " + FormatNumber(r) + " at age " + IntToString(d) +
                  " is not below 1";
            return false;
        }
        probs[d] = r;
    }
    // The grid is stored before the curve is built, so it stays filled even if that build fails.
    m_Grid = SingleYearRows(probs);
    return m_Curve.BuildFromMP(m_Grid, 0.0, err);
}

bool ReturnMigrationCalibrator::Calibrate(const std::string& multiYearHandle, const std::string& oneYearHandle,
                                          std::string& err) {
    if (!ReadRows(multiYearHandle, err)) return false;
    SetOneYearHandle(oneYearHandle);
    if (!Prepare(err)) return false;
    double lambda = m_Settings.penalty;
    // A negative penalty asks for a search; zero is a valid penalty and is used as given.
    if (lambda < 0.0 && !ChoosePenalty(lambda, err)) return false;
    FitResult fit;
    if (!Fit(lambda, fit, err)) return false;
    // Also guards a penalty given by the user, which no search has checked. A negative predicted M
    // makes its logarithm, and so the criterion, NaN.
    if (!std::isfinite(Criterion(fit))) {
        err = "Err: The information criterion of the return calibration is not a number at penalty " +
              FormatNumber(lambda);
        return false;
    }
    m_Coefficients = fit.coefficients;
    const bool built = BuildCurve(m_Coefficients, err);
    // Released only after BuildCurve, which still reads the basis rows; Breakpoints() is empty
    // from here on.
    m_Basis = WholeAgeBasis{};
    return built;
}

// Works on the curve, so ages need not be whole. With a constant yearly probability of 0.2, five
// years give 1 - 0.8^5 = 0.67232. Before a calibration the curve lookup fails and so does this
// call.
bool ReturnMigrationCalibrator::ReturnProb(double x, double n, double& out, std::string& err) const {
    double s0 = 0.0, s1 = 0.0, years = 0.0;
    if (!m_Curve.SF(x, s0, years, err) || !m_Curve.SF(x + n, s1, years, err)) return false;
    if (!(s0 > 0.0)) {
        err = "Zero survival fraction in ReturnProb at age " + FormatNumber(x);
        return false;
    }
    out = 1.0 - s1 / s0;
    return true;
}

// Copies what BuildCurve last stored and returns true in any case, so the result alone does not
// show that a calibration succeeded.
bool ReturnMigrationCalibrator::GetReturnGrid(std::vector<double>& ages, std::vector<double>& probs) const {
    ages = m_Grid.x;
    probs = m_Grid.value;
    return true;
}
