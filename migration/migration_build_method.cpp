#include "migration/migration_build_method.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace {

constexpr int kMaxPasses = 200;
constexpr double kConvergence = 1e-7;
// An end value that moves by less than this (relative to its age) does not
// force a rebuild.
constexpr double kMoved = 1e-9;
constexpr const char* kNotConverged = "Err: Migration curve bootstrap failed to converge.";

bool IsInfinite(double age) { return age == std::numeric_limits<double>::infinity(); }

std::string Format(double x) { return PropertyValue(x).ToString(); }

// The largest relative change of a pass: |ln(sf / old) / ln(sf)| per end
// value and |(open - old) / old| for the open person-years. Only the 0/0
// terms are skipped: an end value of 0 (the open row), and an end value of 1
// that did not change; open person-years that did not change add nothing.
// Any other term that is not a number counts as no convergence. An end value
// or person-years that are not numbers fail.
bool PassChange(const std::vector<double>& xend, const std::vector<double>& sf, const std::vector<double>& oldSF,
                double openPersonYears, double oldOpenPersonYears, double& change, std::string& err) {
    change = 0.0;
    const auto add = [&change](double term) {
        change = std::max(change, std::isnan(term) ? std::numeric_limits<double>::infinity() : std::abs(term));
    };
    for (std::size_t j = 0; j < sf.size(); ++j) {
        if (std::isnan(sf[j])) {
            err = "Err: Migration curve bootstrap gave a survival fraction that is not a number at age " +
                  Format(xend[j]) + ".";
            return false;
        }
        if (sf[j] == 0.0 || (sf[j] == 1.0 && oldSF[j] == 1.0)) continue;
        add(std::log(sf[j] / oldSF[j]) / std::log(sf[j]));
    }
    if (std::isnan(openPersonYears)) {
        err = "Err: Migration curve bootstrap gave person-years in the open age interval that are not a number.";
        return false;
    }
    if (openPersonYears != oldOpenPersonYears) add((openPersonYears - oldOpenPersonYears) / oldOpenPersonYears);
    return true;
}

// The new end value of a finite row in a rate pass. The curve built so far
// has the rate (s0 - s1) / (y1 - y0) over the row; the cumulative intensity
// from base to the row's end is scaled by rate / (curve rate). Where that
// ratio is undefined the end value follows the row's rate as a constant
// intensity from start: a zero rate keeps the base value (its limit), and a
// curve without migrants over the row gives no ratio to scale.
double MovedEnd(double base, double start, double end, double rate, double s0, double y0, double s1, double y1) {
    if (rate == 0.0) return base;
    if (s0 == s1) return base * std::exp(-rate * (end - start));
    return base / std::exp(std::log(base / s1) * rate * (y1 - y0) / (s0 - s1));
}

// The constant intensity that gives probability p over t years.
double IntensityOf(double p, double t) { return -std::log1p(-p) / t; }

}  // namespace

bool CheckMigrationData(const MigrationData& data, const std::string& where, std::string& err) {
    const std::size_t n = data.n;
    if (data.x.size() != n || data.xend.size() != n || data.use.size() != n || data.value.size() != n) {
        err = "Err: " + where + ": the data must hold " + std::to_string(n) +
              " values in each of x, xend, use and value.";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const bool open = IsInfinite(data.xend[i]);
        const bool startOk = std::isfinite(data.x[i]) && data.x[i] >= 0.0;
        const bool endOk = data.xend[i] > data.x[i] && (std::isfinite(data.xend[i]) || (open && i + 1 == n));
        if (!startOk || !endOk || (i > 0 && !(data.xend[i] > data.xend[i - 1]))) {
            err = "Err: " + where + ": row " + std::to_string(i + 1) + " from age " + Format(data.x[i]) +
                  " to age " + Format(data.xend[i]) +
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
        if (IsInfinite(data.xend[i])) continue;
        const double p = data.value[i];
        if (!(p >= 0.0 && p < 1.0)) {
            err = "Err: " + where + ": probability " + Format(p) + " of row " + std::to_string(i + 1) +
                  " from age " + Format(data.x[i]) + " must be at least 0 and below 1.";
            return false;
        }
    }
    return true;
}

bool CheckMigrationRateData(const MigrationRateData& data, const std::string& where, std::string& err) {
    if (!CheckMigrationData(data, where, err)) return false;
    for (std::size_t i = 0; i < data.n; ++i) {
        const double r = data.value[i];
        const bool open = IsInfinite(data.xend[i]);
        if (!std::isfinite(r) || r < 0.0 || (open && r == 0.0)) {
            err = "Err: " + where + ": rate " + Format(r) + " of row " + std::to_string(i + 1) + " from age " +
                  Format(data.x[i]) + (open ? " must be a positive number: the open interval's person-years are S / rate."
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
        if (IsInfinite(xend[i]) && i + 1 == xend.size()) break;
        if (!std::isfinite(xend[i]) || !(xend[i] > previous)) {
            err = "Err: End age " + Format(xend[i]) + " in " + where +
                  ": end ages must be finite, above 0 and ascending (only the last may be +infinity).";
            return false;
        }
        if (!std::isfinite(sf[i]) || !(sf[i] > 0.0)) {
            err = "Err: Survival fraction " + Format(sf[i]) + " at age " + Format(xend[i]) + " in " + where +
                  " must be a positive number.";
            return false;
        }
        previous = xend[i];
    }
    return true;
}

bool IsContiguousFromZero(const MigrationData& data) {
    if (data.n == 0 || data.x[0] != 0.0) return false;
    for (std::uint32_t i = 1; i < data.n; ++i) {
        if (data.x[i] != data.xend[i - 1]) return false;
    }
    return true;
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
    xend.resize(data.n);
    sf.resize(data.n);
    double prevEnd = 0.0;
    double s = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        xend[i] = data.xend[i];
        const double p = data.value[i];
        if (IsInfinite(data.xend[i])) {
            sf[i] = 0.0;
            openPersonYears = s * openLifeExp;
        } else if (data.x[i] == prevEnd) {
            sf[i] = s * (1.0 - p);
        } else {
            // A gap or an overlap: the constant intensity that gives p over
            // the row's own interval, applied from the previous end.
            sf[i] = s * std::exp(-IntensityOf(p, data.xend[i] - data.x[i]) * (data.xend[i] - prevEnd));
        }
        prevEnd = data.xend[i];
        s = sf[i];
    }
    return true;
}

bool MigrationBuildMethod::MRToSF(const MigrationRateData& data, std::vector<double>& xend, std::vector<double>& sf,
                                  double& openPersonYears, std::string& /*err*/) {
    xend.resize(data.n);
    sf.resize(data.n);
    double prevEnd = 0.0;
    double s = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        // The rate holds from the previous end, so it covers a gap before the row.
        xend[i] = data.xend[i];
        if (IsInfinite(data.xend[i])) {
            sf[i] = 0.0;
            openPersonYears = s / data.value[i];
        } else {
            sf[i] = s * std::exp(-data.value[i] * (data.xend[i] - prevEnd));
        }
        prevEnd = data.xend[i];
        s = sf[i];
    }
    return true;
}

bool MigrationBuildMethod::RefineFromMP(const MigrationProbData& data, double openLifeExp, std::vector<double>& xend,
                                        std::vector<double>& sf, double& openPersonYears, std::string& err) {
    for (std::uint32_t i = 0; i < data.n; ++i) {
        double a = 0.0, b = 0.0;
        if (!SF(data.x[i], a, b, err)) return false;
        double change = 1.0;
        if (IsInfinite(data.xend[i])) {
            sf[i] = 0.0;
            openPersonYears = a * openLifeExp;
        } else {
            const double moved = a * (1.0 - data.value[i]);
            change = std::log(sf[i] / moved) / data.xend[i];
            sf[i] = moved;
        }
        // Rebuild at once unless the next end value would then lie above
        // this one; that rebuild waits for a later row or pass.
        const bool last = i + 1 == data.n;
        if (std::abs(change) > kMoved && (last || !(sf[i + 1] > sf[i]))) {
            if (!BuildFromNodes(xend, sf, openPersonYears, err)) return false;
        }
    }
    return true;
}

bool MigrationBuildMethod::RefineFromMR(const MigrationRateData& data, std::vector<double>& xend,
                                        std::vector<double>& sf, double& openPersonYears, std::string& err) {
    double prevEnd = 0.0;
    double prevS = 1.0;
    for (std::uint32_t i = 0; i < data.n; ++i) {
        double a = 0.0, b = 0.0;
        if (!SF(data.x[i], a, b, err)) return false;
        double change = 1.0;
        if (IsInfinite(data.xend[i])) {
            double sp = 0.0, tp = 0.0;
            if (!SF(prevEnd, sp, tp, err)) return false;
            sf[i] = 0.0;
            // From the previous end to the row's start on the curve, then the
            // open interval at the row's rate.
            openPersonYears = (b - tp) + a / data.value[i];
        } else {
            double e = 0.0, f = 0.0;
            if (!SF(data.xend[i], e, f, err)) return false;
            const bool gap = prevEnd < data.x[i];
            const double base = gap ? prevS : a;
            const double start = gap ? prevEnd : data.x[i];
            const double moved = MovedEnd(base, start, data.xend[i], data.value[i], a, b, e, f);
            change = std::log(sf[i] / moved) / data.xend[i];
            sf[i] = moved;
        }
        const bool last = i + 1 == data.n;
        if (std::abs(change) > kMoved && (last || !(sf[i + 1] > sf[i]))) {
            if (!BuildFromNodes(xend, sf, openPersonYears, err)) return false;
        }
        prevEnd = data.xend[i];
        prevS = sf[i];
    }
    return true;
}

bool MigrationBuildMethod::BootstrapFromMR(const MigrationRateData& data, std::string& err) {
    if (!CheckMigrationRateData(data, "MigrationBuildMethod::BuildFromMR", err)) return false;
    std::vector<double> xend(data.n), sf(data.n);
    double openPersonYears = 0.0;
    if (!MRToSF(data, xend, sf, openPersonYears, err)) return false;
    if (!BuildFromNodes(xend, sf, openPersonYears, err)) return false;
    return RefineUntilConverged(
        xend, sf, openPersonYears,
        [&](std::vector<double>& e, std::vector<double>& s, double& o, std::string& m) {
            return RefineFromMR(data, e, s, o, m);
        },
        err);
}

bool MigrationBuildMethod::BootstrapFromMP(const MigrationProbData& data, double openLifeExp, std::string& err) {
    if (!CheckMigrationProbData(data, "MigrationBuildMethod::BuildFromMP", err)) return false;
    std::vector<double> xend(data.n), sf(data.n);
    double openPersonYears = 0.0;
    if (!MPToSF(data, openLifeExp, xend, sf, openPersonYears, err)) return false;
    if (!BuildFromNodes(xend, sf, openPersonYears, err)) return false;
    // Rows contiguous from age 0: the running products of 1 - p already
    // reproduce every probability.
    if (IsContiguousFromZero(data)) return true;
    return RefineUntilConverged(
        xend, sf, openPersonYears,
        [&](std::vector<double>& e, std::vector<double>& s, double& o, std::string& m) {
            return RefineFromMP(data, openLifeExp, e, s, o, m);
        },
        err);
}

template <class Refine>
bool MigrationBuildMethod::RefineUntilConverged(std::vector<double>& xend, std::vector<double>& sf,
                                                double& openPersonYears, Refine refine, std::string& err) {
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const std::vector<double> oldSF = sf;
        const double oldOpenPersonYears = openPersonYears;
        if (!refine(xend, sf, openPersonYears, err)) return false;
        double change = 0.0;
        if (!PassChange(xend, sf, oldSF, openPersonYears, oldOpenPersonYears, change, err)) return false;
        if (change < kConvergence) {
            // A rebuild deferred in the last pass leaves a curve of older end
            // values: build the final ones.
            if (BuiltFrom(xend, sf, openPersonYears)) return true;
            return BuildFromNodes(xend, sf, openPersonYears, err);
        }
    }
    err = kNotConverged;
    return false;
}

bool MigrationBuildMethod::BuildFromNodes(const std::vector<double>& xend, const std::vector<double>& sf,
                                          double openPersonYears, std::string& err) {
    m_BuiltKnown = false;
    if (!BuildFromSF(xend, sf, openPersonYears, err)) return false;
    m_BuiltXend = xend;
    m_BuiltSF = sf;
    m_BuiltOpenPersonYears = openPersonYears;
    m_BuiltKnown = true;
    return true;
}

bool MigrationBuildMethod::BuiltFrom(const std::vector<double>& xend, const std::vector<double>& sf,
                                     double openPersonYears) const {
    return m_BuiltKnown && m_BuiltXend == xend && m_BuiltSF == sf && m_BuiltOpenPersonYears == openPersonYears;
}

bool MigrationBuildMethod::SF(double x, double& S, double& SSF, std::string& err) const {
    if (std::isnan(x)) {
        err = "Err: Age is not a number in the migration curve.";
        return false;
    }
    if (x <= 0.0) {
        S = x < 0.0 ? 0.0 : 1.0;
        SSF = 0.0;
        return true;
    }
    if (!IsBuilt()) {
        err = NotBuiltMessage();
        return false;
    }
    return DoSF(x, S, SSF, err);
}

bool MigrationBuildMethod::GetParametersTable(PropertyTable& /*table*/, std::string& err) const {
    err = "GetParametersTable not implemented for this buildmethod.";
    return false;
}

bool MigrationBuildMethod::SetParametersTable(const PropertyTable& /*table*/, std::string& err) {
    err = "SetParametersTable not implemented for this buildmethod.";
    return false;
}

