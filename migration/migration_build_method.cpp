/*
 * Validates rows of interval data, turns them into survival fractions at the row ends, and drives
 * the builds that make a curve reproduce those rows. A build checks the data first, converts them
 * by MPToSF or MRToSF, and then runs refinement passes where the first values may not be enough.
 * The steps are called through virtual methods, so a derived class can replace one and keep the
 * rest. The passes share m_Built, which remembers the end values behind the current curve.
 */
#include "migration/migration_build_method.h"

#include <algorithm>
#include <cmath>


namespace {

// The first text is a prefix that is completed with the failing end age and a full stop, as in "at
// age 10.", so it must keep its trailing space. The other two are whole messages.
const BootstrapMessages kBootstrapMessages = {
    "Err: Migration curve bootstrap gave a survival fraction that is not a number at age ",
    "Err: Migration curve bootstrap gave person-years in the open age interval that are not a number.",
    "Err: Migration curve bootstrap failed to converge.",
};

}  // namespace

// The lengths are compared before any row is read, since the loop indexes x and xend up to n. Only
// the length of use is checked, not its weights; value is left to the two callers below, whose
// ranges differ.
bool CheckMigrationData(const MigrationData& data, const std::string& where, std::string& err) {
    const std::size_t n = data.n;
    if (data.x.size() != n || data.xend.size() != n || data.use.size() != n || data.value.size() != n) {
        err = "Err: " + where + ": the data must hold " + std::to_string(n) +
              " values in each of x, xend, use and value.";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const bool open = IsPositiveInfinity(data.xend[i]);
        const bool startOk = std::isfinite(data.x[i]) && data.x[i] >= 0.0;
        const bool endOk = data.xend[i] > data.x[i] && (std::isfinite(data.xend[i]) || (open && i + 1 == n));
        // The tests are written so that NaN fails them: a comparison with NaN is false and the
        // negation rejects it. Only end ages are compared between rows, so gaps and overlaps pass:
        // [0, 5) then [3, 8) is accepted because 8 > 5, while [0, 5) then [3, 5) is refused.
        if (!startOk || !endOk || (i > 0 && !(data.xend[i] > data.xend[i - 1]))) {
            err = "Err: " + where + ": row " + std::to_string(i + 1) + " from age " + FormatNumber(data.x[i]) +
                  " to age " + FormatNumber(data.xend[i]) +
                  ": start ages must be finite and 0 or more, each row must end after it starts, end ages must "
                  "ascend, and only the last row may end at +infinity.";
            return false;
        }
    }
    return true;
}

bool CheckMigrationProbData(const MigrationProbData& data, const std::string& where, std::string& err) {
    if (!CheckMigrationData(data, where, err)) return false;
    for (std::size_t i = 0; i < data.n; ++i) {
        // The value of an open row is not read as a probability, so callers may put 1 there. In a
        // finite row 1 is refused because it would bring S to 0, leaving nobody present for later
        // rows to be conditioned on.
        if (IsPositiveInfinity(data.xend[i])) continue;
        const double p = data.value[i];
        if (!(p >= 0.0 && p < 1.0)) {
            err = "Err: " + where + ": probability " + FormatNumber(p) + " of row " + std::to_string(i + 1) +
                  " from age " + FormatNumber(data.x[i]) + " must be at least 0 and below 1.";
            return false;
        }
    }
    return true;
}

bool CheckMigrationRateData(const MigrationRateData& data, const std::string& where, std::string& err) {
    if (!CheckMigrationData(data, where, err)) return false;
    for (std::size_t i = 0; i < data.n; ++i) {
        const double r = data.value[i];
        const bool open = IsPositiveInfinity(data.xend[i]);
        // A rate of 0 is valid in a closed row, where S stays flat, but not in the open one, where
        // it would be a divisor.
        if (!std::isfinite(r) || r < 0.0 || (open && r == 0.0)) {
            err = "Err: " + where + ": rate " + FormatNumber(r) + " of row " + std::to_string(i + 1) + " from age " +
                  FormatNumber(data.x[i]) + (open ? " must be a positive number: the open interval's person-years are S / rate."
                                            : " must be a finite number, 0 or more.");
            return false;
        }
    }
    return true;
}

bool CheckSFNodes(const std::vector<double>& xend, const std::vector<double>& sf, const std::string& where,
                  std::string& err) {
    double previous = 0.0;
    for (std::size_t i = 0; i < xend.size(); ++i) {
        // The loop stops before the fraction of an open end is looked at, because the people
        // beyond the last finite age are described by person-years instead. Fractions are not
        // compared with each other, so a rising S passes this check.
        if (IsPositiveInfinity(xend[i]) && i + 1 == xend.size()) break;
        if (!std::isfinite(xend[i]) || !(xend[i] > previous)) {
            err = "Err: End age " + FormatNumber(xend[i]) + " in " + where +
                  ": end ages must be finite, above 0 and ascending (only the last may be +infinity).";
            return false;
        }
        if (!std::isfinite(sf[i]) || !(sf[i] > 0.0)) {
            err = "Err: Survival fraction " + FormatNumber(sf[i]) + " at age " + FormatNumber(xend[i]) + " in " + where +
                  " must be a positive number.";
            return false;
        }
        previous = xend[i];
    }
    return true;
}

bool IsContiguousFromZero(const MigrationData& data) { return data.n != 0 && RowsContiguousFromZero(data); }

bool ProbabilitiesFromSF(const std::vector<double>& xend, const std::vector<double>& sf, const std::string& where,
                         MigrationProbData& data, std::string& err) {
    if (xend.size() != sf.size()) {
        err = "Err: " + where + ": the end ages and survival fractions must be of the same number.";
        return false;
    }
    // Reached only with equal lengths; on failure data keeps its former contents. Fractions {0.9,
    // 0.72} become probabilities 0.1 and 1 - 0.72 / 0.9 = 0.2.
    data = ProbabilityRowsFromNodes<MigrationProbData>(xend, sf);
    return true;
}

MigrationProbData SingleYearRows(const std::vector<double>& q) {
    MigrationProbData rows;
    rows.n = static_cast<std::uint32_t>(q.size());
    for (std::size_t k = 0; k < q.size(); ++k) {
        rows.x.push_back(static_cast<double>(k));
        rows.xend.push_back(k + 1.0);
    }
    // The rows start at age 0 and leave no gaps, so BuildFromMP takes them without refinement. The
    // values of q are not checked here.
    rows.use.assign(q.size(), 1.0);
    rows.value = q;
    return rows;
}

bool MigrationBuildMethod::BuildFromMR(const MigrationRateData& data, std::string& err) {
    return BootstrapFromMR(data, err);
}

bool MigrationBuildMethod::BuildFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) {
    return BootstrapFromMP(data, openLifeExp, err);
}

bool MigrationBuildMethod::BuildFromGP(const GroupedProbData& data, double /*openLifeExp*/, std::string& err) {
    return BootstrapFromGP(data, err);
}

bool MigrationBuildMethod::MPToSF(const MigrationProbData& data, double openLifeExp, std::vector<double>& xend,
                                  std::vector<double>& sf, double& openPersonYears, std::string& /*err*/) {
    // With p = 0.2 on [0, 10) and an open row of openLifeExp 7, S(10) = 0.8 and the open
    // person-years are 0.8 x 7 = 5.6.
    InitNodesFromProbabilities(data, openLifeExp, xend, sf, openPersonYears);
    return true;
}

bool MigrationBuildMethod::MRToSF(const MigrationRateData& data, std::vector<double>& xend, std::vector<double>& sf,
                                  double& openPersonYears, std::string& /*err*/) {
    InitNodesFromRates(data, xend, sf, openPersonYears);
    return true;
}

bool MigrationBuildMethod::RefineFromMP(const MigrationProbData& data, double openLifeExp, std::vector<double>& xend,
                                        std::vector<double>& sf, double& openPersonYears, std::string& err) {
    // Each rebuild goes through m_Built, so the remembered end values keep step with the curve
    // being queried. Rebuilding around it would leave the bootstrap comparing its final values
    // with stale ones.
    return RefineNodesFromProbabilities(data, openLifeExp, QueryOf(*this), m_Built.Remembering(RebuildOf(*this)),
                                        xend, sf, openPersonYears, err);
}

bool MigrationBuildMethod::RefineFromMR(const MigrationRateData& data, std::vector<double>& xend,
                                        std::vector<double>& sf, double& openPersonYears, std::string& err) {
    return RefineNodesFromRates(data, QueryOf(*this), m_Built.Remembering(RebuildOf(*this)), xend, sf,
                                openPersonYears, err);
}

bool MigrationBuildMethod::BootstrapFromMR(const MigrationRateData& data, std::string& err) {
    if (!CheckMigrationRateData(data, "MigrationBuildMethod::BuildFromMR", err)) return false;
    // Refinement is requested unconditionally for rates, even for contiguous rows: a rate divides
    // by person-years, which depend on the shape of the curve inside the row and not just on S at
    // its ends.
    return BootstrapNodes(
        data.n, [&](auto& xend, auto& sf, double& open, std::string& m) { return MRToSF(data, xend, sf, open, m); },
        true,
        [&](auto& xend, auto& sf, double& open, std::string& m) { return RefineFromMR(data, xend, sf, open, m); },
        m_Built, RebuildOf(*this), kBootstrapMessages, err);
}

// Rows contiguous from age 0 need no refinement: the running products of
// 1 - p already reproduce every probability.
bool MigrationBuildMethod::BootstrapFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) {
    if (!CheckMigrationProbData(data, "MigrationBuildMethod::BuildFromMP", err)) return false;
    return BootstrapNodes(
        data.n,
        [&](auto& xend, auto& sf, double& open, std::string& m) {
            return MPToSF(data, openLifeExp, xend, sf, open, m);
        },
        !IsContiguousFromZero(data),
        [&](auto& xend, auto& sf, double& open, std::string& m) {
            return RefineFromMP(data, openLifeExp, xend, sf, open, m);
        },
        m_Built, RebuildOf(*this), kBootstrapMessages, err);
}

bool MigrationBuildMethod::BuildFromNodes(const std::vector<double>& xend, const std::vector<double>& sf,
                                          double openPersonYears, std::string& err) {
    return m_Built.Build(RebuildOf(*this), xend, sf, openPersonYears, err);
}


bool MigrationBuildMethod::SF(double x, double& S, double& SSF, std::string& err) const {
    if (!CheckAgeIsNumber(x, "Err: Age is not a number in the migration curve.", err)) return false;
    // Ages up to 0 are answered before the built check, so they work on an empty method. DoSF can
    // therefore count on x > 0 and a built curve.
    if (x <= 0.0) {
        S = x < 0.0 ? 0.0 : 1.0;
        SSF = 0.0;
        return true;
    }
    return CheckBuilt(err) && DoSF(x, S, SSF, err);
}

