/*
 * Holds the steps that fertility build methods share around their own curve formulas. A build
 * passes its rows through PrepareBuildRows, which closes open intervals first and validates
 * afterwards, because the check refuses infinite ages. A query enters by GetFR, which guards the
 * method's DoGetFR; curves kept as nodes then use AnswerOutsideFertNodes to settle ages off the
 * curve or find the interval. The message helpers give builds a common wording for numeric
 * failures.
 */
#include "fertility/fert_build_method.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/interpolation.h"
#include "store/build_method.h"
#include "store/numbers.h"

// The chain stops at the first failure, so DoGetFR runs only on a built method with a real age,
// and err keeps the message of the check that failed.
bool FertBuildMethod::GetFR(double x, double& f, double& F, std::string& err) const {
    return CheckBuilt(err) && CheckAgeIsNumber(x, "Err: Age is not a number in the fertility curve.", err) &&
           DoGetFR(x, f, F, err);
}


bool ParseFertBuildMethod(const std::string& text, std::string& name, std::vector<PropertyValue>& extraInfo,
                          std::string& err) {
    return ParseBuildMethod(text, name, extraInfo, err);
}

bool PrepareFertData(const FertData& in, FertData& out, std::string& /*err*/) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    FertData prepared = in;
    // Columns of unequal length are walked only as far as both reach; CheckFertData reports the
    // mismatch later.
    const std::size_t rows = std::min(prepared.x.size(), prepared.xend.size());
    for (std::size_t i = 0; i < rows; ++i) {
        double& x = prepared.x[i];
        double& xend = prepared.xend[i];
        if (x == 0.0 && xend == kInfinity) {
            x = kDefaultFertMinAge;
            xend = kDefaultFertMaxAge;
        } else if (x == 0.0) {
            x = std::max(xend - 1.0, 0.0);
        } else if (x > 0.0 && xend == kInfinity) {
            xend = x + 1.0;
        }
    }
    out = std::move(prepared);
    return true;
}

bool CheckFertData(const FertData& data, std::string& err) {
    const auto holds = [&data](const std::vector<double>& v) {
        // The sign is tested before the cast, since a negative n would become a huge unsigned
        // size.
        return data.n >= 0 && v.size() == static_cast<std::size_t>(data.n);
    };
    if (!(holds(data.x) && holds(data.xend) && holds(data.use) && holds(data.fr))) {
        err = "Err: FertData must hold " + std::to_string(data.n) + " values in each of x, xend, use and fr.";
        return false;
    }
    for (std::size_t i = 0; i < data.x.size(); ++i) {
        if (!std::isfinite(data.x[i]) || !std::isfinite(data.xend[i]) || !(data.x[i] < data.xend[i])) {
            err = "Err: Fertility row " + std::to_string(i + 1) +
                  " must have finite ages with its end above its start.";
            return false;
        }
        if (!std::isfinite(data.fr[i])) {
            err = "Err: Fertility row " + std::to_string(i + 1) + " must have a finite rate.";
            return false;
        }
    }
    return true;
}

bool PrepareBuildRows(const FertData& data, FertData& rows, const char* emptyMessage, std::string& err) {
    PrepareFertData(data, rows, err);
    // Tested before CheckFertData, which accepts n = 0 with four empty columns.
    if (rows.n == 0) {
        err = emptyMessage;
        return false;
    }
    return CheckFertData(rows, err);
}

FertData SingleYearFertRows(double first, const std::vector<double>& rates) {
    FertData rows;
    rows.n = static_cast<int>(rates.size());
    for (std::size_t k = 0; k < rates.size(); ++k) {
        rows.x.push_back(first + static_cast<double>(k));
        rows.xend.push_back(first + static_cast<double>(k) + 1.0);
    }
    rows.use.assign(rates.size(), 1.0);
    rows.fr = rates;
    return rows;
}

std::string FertRateTooLargeMessage(const FertData& rows, const std::string& curve) {
    std::size_t top = 0;
    for (std::size_t i = 1; i < rows.fr.size(); ++i) {
        // Sizes are compared without sign, so -3 outranks 2; on a tie the earlier row is named.
        if (std::abs(rows.fr[i]) > std::abs(rows.fr[top])) top = i;
    }
    return "Err: Fertility rate " + FormatNumber(rows.fr[top]) + " at age " + FormatNumber(rows.x[top]) +
           " is too large for " + curve + ".";
}

std::string FertRowsTooNarrowMessage(double from, double to, const std::string& curve) {
    return "Err: The fertility rows from age " + FormatNumber(from) + " to " + FormatNumber(to) +
           " are too narrow for " + curve + ".";
}

bool CheckFiniteFertRate(double f, double F, std::string& err) {
    if (std::isfinite(f) && std::isfinite(F)) return true;
    err = "Non-finite fertility rate";
    return false;
}

bool AnswerOutsideFertNodes(const std::vector<double>& X, const std::vector<double>& SFR, double x, double& f,
                            double& F, std::size_t& i) {
    const std::size_t n = X.size() - 1;
    if (x < X[0]) {
        f = 0.0;
        F = 0.0;
        return true;
    }
    if (x > X[n]) {
        f = 0.0;
        F = SFR[n];
        return true;
    }
    int located = 0;
    LocateIndex(X, x, located);
    // The clamp keeps i within 0 to n - 1, so that node i + 1 exists. With nodes 15, 20, 25, x =
    // 25 belongs to interval 1, not to a third one.
    i = std::min(static_cast<std::size_t>(std::max(located, 0)), n - 1);
    return false;
}
