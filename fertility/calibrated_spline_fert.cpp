/*
 * Fits a B-spline fertility curve to observed rates by penalised least squares and answers rate
 * and cumulative queries from the fitted weights. BuildFromFR drives it: it takes its settings
 * from the extra info, prepares the rows, finds the calibration object, reads basis and shape
 * matrix from it, then assembles and solves a symmetric linear system. The readers fill locals and
 * hand them over only after their last check, and the build treats basis, weights and age span the
 * same way. DoGetFR and GetParametersTable use just that stored state, so the calibration object
 * plays no part after a build.
 */
#include "fertility/calibrated_spline_fert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "numeric/linear_algebra.h"
#include "store/age_table.h"
#include "store/numbers.h"
#include "store/results_object.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// The initialiser runs for its side effect: it enters the class under this name during static
// initialisation, so the name is known without a call from here.
const bool kRegistered = RegisterFertBuildMethod<CalibratedSplineFertBuildMethod>("CALIBRATED_SPLINE");

// The weight of the data in the penalised sum of squares is 10 W.
constexpr double kDataWeightScale = 10.0;

// A whole-number body property, truncated toward zero and kept within the
// int range (which every bound below refuses); fallback when absent.
bool ReadWholeProperty(const Object& obj, const std::string& property, const std::string& name, int fallback,
                       int& out, std::string& err) {
    std::optional<double> value;
    if (!ReadNumberProperty(obj, property, "calibration data " + name, value, err)) return false;
    // Truncation comes before the range checks of the callers: 2.9 counts as 2, while 0.5 becomes
    // 0 and is refused as <= 0.
    out = value ? PropertyValue(*value).GetInt() : fallback;
    return true;
}

bool ReadSetting(const Object& obj, const std::string& property, const std::string& name, int degree, int& out,
                 std::string& err) {
    // The degree doubles as fallback and upper limit. An absent setting therefore passes both
    // checks and gives a breakpoint that appears once in the knots, as d + 1 - d = 1.
    if (!ReadWholeProperty(obj, property, name, degree, out, err)) return false;
    if (out <= 0) {
        err = property + " <= 0";
        return false;
    }
    // A setting above the degree would make the repeat count d + 1 - setting zero or less,
    // dropping the breakpoint from the knots.
    if (out > degree) {
        err = property + " > BSplineDegree";
        return false;
    }
    return true;
}

// The degree must be read and bounded first because the three settings take it as their default
// and limit.
bool ReadBasisSettings(const Object& obj, const std::string& name, FertCSBasis& s, std::string& err) {
    if (!ReadWholeProperty(obj, "BSplineDegree", name, 2, s.degree, err)) return false;
    if (s.degree <= 0) {
        err = "BSplineDegree <= 0";
        return false;
    }
    if (s.degree > kMaxCSDegree) {
        err = "Err: BSplineDegree " + std::to_string(s.degree) + " in calibration data " + name + " is above " +
              std::to_string(kMaxCSDegree) + ".";
        return false;
    }
    return ReadSetting(obj, "BSplineNumLo", name, s.degree, s.lo, err) &&
           ReadSetting(obj, "BSplineNumMid", name, s.degree, s.mid, err) &&
           ReadSetting(obj, "BSplineNumHi", name, s.degree, s.hi, err);
}

// The "COLUMN0000" of a subtable as numbers (any order), else missing.
bool ReadVector(const Object& obj, const std::string& subtable, const std::string& name, AgeOrder order,
                const std::string& disorder, std::vector<double>& out, std::string& err) {
    const std::string missing = "Could not read " + subtable + " vector in " + name;
    const PropertyTable* table = obj.m_Subtables.Find(subtable);
    AgeTable read;
    if (table == nullptr) {
        err = missing;
        return false;
    }
    if (!ReadAgeTable(*table,
                      {.where = subtable + " vector in " + name,
                       .noAge = missing,
                       .use = false,
                       .order = order,
                       .disorder = [&disorder](std::size_t, double, double) { return disorder; },
                       .ageName = "COLUMN0000"},
                      read, err)) {
        return false;
    }
    out = std::move(read.ages);
    return true;
}

// The number of basis functions, counted before any knot is made: the knots
// less the order.
std::int64_t BasisCount(const FertCSBasis& s, std::size_t breakpoints) {
    // Degree 2 with all settings 2 and 8 breakpoints gives 1 + 6 * 1 + 1 - 3 = 5 functions. The
    // 64-bit arithmetic keeps a very long breakpoint list from overflowing before the limit is
    // checked. The formula assumes at least two breakpoints, since fewer make the interior count
    // negative.
    const std::int64_t order = std::int64_t{s.degree} + 1;
    const std::int64_t interior = static_cast<std::int64_t>(breakpoints) - 2;
    return (order - s.lo) + interior * (order - s.mid) + (order - s.hi) - order;
}

// The average of every basis function over [a, b): the difference of their
// integrals over the width.
bool Averages(const BSplines& basis, double a, double b, std::vector<double>& out, std::string& err) {
    // The third output of EvaluateWithDerivs is used as the integral from the first knot, so below
    // and above hold integrals at a and b. The function values are required by the call but not
    // used here. The width b - a must not be zero.
    std::vector<double> values, below, above;
    if (!basis.EvaluateWithDerivs(a, values, below, err) || !basis.EvaluateWithDerivs(b, values, above, err)) {
        return false;
    }
    const std::size_t k = static_cast<std::size_t>(basis.GetCount());
    out.assign(k, 0.0);
    for (std::size_t j = 0; j < k; ++j) out[j] = (above[j] - below[j]) / (b - a);
    return true;
}

// Every answer of a curve with finite weights is finite when the largest
// weight times the knot span is: the basis is never negative and sums to at
// most 1, so |f| <= max |w| and |F| <= max |w| times the span.
bool FiniteCurve(const std::vector<double>& weights, const std::vector<double>& knots) {
    // The weights are tested first because std::max would pass over a NaN: the comparison with it
    // is false and largest stays as it was.
    if (!AllFinite(weights)) return false;
    double largest = 0.0;
    for (double w : weights) largest = std::max(largest, std::abs(w));
    return std::isfinite(largest * (knots.back() - knots.front()));
}

}  // namespace

bool FindCSData(const std::string& name, Object& out, std::string& err) {
    if (FindResultsObject(name, "CSDATA", ResultsTypeMatch::Exact, out)) return true;
    err = "Could not find results object " + name + " with ResultsType=CSDATA";
    return false;
}

bool ReadSplineBasis(const Object& obj, const std::string& name, FertCSBasis& out, std::string& err) {
    FertCSBasis s;
    std::vector<double> breakpoints;
    if (!ReadBasisSettings(obj, name, s, err) ||
        !ReadVector(obj, "BSplineKnots", name, AgeOrder::Unchecked, "", breakpoints, err)) {
        return false;
    }
    const std::int64_t count = BasisCount(s, breakpoints.size());
    // Counting before SetKnots refuses an oversized basis without building its knots. Lists
    // shorter than two skip the test, as the count has no meaning for them, and go on to SetKnots.
    if (breakpoints.size() >= 2 && count > kMaxCSBasis) {
        err = "Err: The B-spline basis of calibration data " + name + " has " + std::to_string(count) +
              " functions; at most " + std::to_string(kMaxCSBasis) + " can be fitted.";
        return false;
    }
    s.basis = BSplines(s.degree, s.lo, s.mid, s.hi);
    if (!s.basis.SetKnots(breakpoints, err)) return false;
    // Two breakpoints can be too few even when the settings are valid: degree 2 with all settings
    // 2 counts 1 + 0 + 1 - 3 = -1.
    if (s.basis.GetCount() <= 0) {
        err = "Empty spline basis";
        return false;
    }
    out = std::move(s);
    return true;
}

bool ReadShapeMatrix(const Object& obj, const std::string& name, std::vector<double>& ages, Matrix& shape,
                     std::string& err) {
    std::vector<double> grid;
    if (!ReadVector(obj, "Age", name, AgeOrder::Strict, "Age vector must be strictly ascending in " + name, grid,
                    err)) {
        return false;
    }
    if (grid.size() < 2) {
        err = "Age vector has less than two elements";
        return false;
    }
    // m + 1 ages bound m intervals, which fixes the size of the shape matrix: seven ages need six
    // columns of six values.
    const std::size_t m = grid.size() - 1;
    const PropertyTable* table = obj.m_Subtables.Find("ShapeMatrix");
    if (table == nullptr) {
        err = "Could not read ShapeMatrix in " + name;
        return false;
    }
    const std::vector<std::string>& columns = table->Keys();
    if (columns.size() != m) {
        err = "ShapeMatrix does not have " + std::to_string(m) + " columns";
        return false;
    }
    Matrix s(m, std::vector<double>(m, 0.0));
    for (std::size_t t = 0; t < m; ++t) {
        // The dereference relies on the name coming from this table's own keys. Columns are
        // matched to intervals by their position among the keys; their names are not interpreted.
        const PropertyVector& column = *table->Find(columns[t]);
        if (column.size() != m) {
            err = "Column " + std::to_string(t) + " of ShapeMatrix does not have " + std::to_string(m) + " rows";
            return false;
        }
        // Starting at the diagonal and writing both halves makes the matrix symmetric whatever the
        // column holds above it. The products in BuildFromFR depend on that symmetry, since they
        // compute one triangle and mirror it.
        for (std::size_t i = t; i < m; ++i) {
            const PropertyValue& v = column[i];
            if (!v.IsNumber() || !std::isfinite(v.GetDouble())) {
                err = "Err: Row " + std::to_string(i) + " of column " + std::to_string(t) + " (\"" + v.ToString() +
                      "\") of ShapeMatrix in " + name + " is not a finite number.";
                return false;
            }
            s[i][t] = s[t][i] = v.GetDouble();
        }
    }
    ages = std::move(grid);
    shape = std::move(s);
    return true;
}

bool CalibratedSplineFertBuildMethod::SetW(double w, std::string& err) {
    // The negated comparison also refuses NaN, which w <= 0.0 would let through.
    if (!(w > 0.0)) {
        err = "CSFert: W must be positive";
        return false;
    }
    m_W = w;
    return true;
}

void ReadCSExtraInfo(const std::vector<PropertyValue>& elements, double& w, std::string& name) {
    // Missing elements leave the caller's values alone, so defaults or earlier settings survive an
    // empty list.
    if (!elements.empty()) w = elements[0].GetDouble();
    if (elements.size() > 1) name = elements[1].ToString();
}

bool CalibratedSplineFertBuildMethod::BuildFromFR(const FertData& data, std::string& err) {
    // W and the name go straight into the members and stay changed even if a later step fails,
    // unlike the curve, which is replaced only on success.
    ReadCSExtraInfo(GetExtraInfo(), m_W, m_CSDataName);
    // W = 0 (also a text, which reads as 0) would fit the shape alone and
    // give a curve of no births whatever the rates.
    if (!SetW(m_W, err)) return false;
    FertData d;
    Object csdata;
    FertCSBasis spline;
    std::vector<double> ages;
    Matrix shape;
    // The chain stops at the first failure, so bad rows are reported before missing calibration
    // data, and a bad basis before a bad shape matrix.
    if (!PrepareBuildRows(data, d, "Empty fertility curve", err) || !FindCSData(m_CSDataName, csdata, err) ||
        !ReadSplineBasis(csdata, m_CSDataName, spline, err) ||
        !ReadShapeMatrix(csdata, m_CSDataName, ages, shape, err)) {
        return false;
    }
    const BSplines& basis = spline.basis;
    const std::size_t k = static_cast<std::size_t>(basis.GetCount());
    const std::size_t m = ages.size() - 1;
    // G gets one row per calibration interval and H one per data row; Averages sizes each row to
    // the k basis functions.
    Matrix G(m), H(static_cast<std::size_t>(d.n));
    for (std::size_t a = 0; a < m; ++a) {
        if (!Averages(basis, ages[a], ages[a + 1], G[a], err)) return false;
    }
    for (std::size_t i = 0; i < H.size(); ++i) {
        if (!Averages(basis, d.x[i], d.xend[i], H[i], err)) return false;
    }
    // (10 W H'H + G'SG) w = 10 W H'fr; the rows' use plays no part.
    const double scale = kDataWeightScale * m_W;
    // b and M start at zero and gather the data part row by row. Only the upper triangle of M is
    // filled here; the lower half stays zero until the penalty loop copies it across.
    std::vector<double> b(k, 0.0);
    Matrix M(k, std::vector<double>(k, 0.0));
    for (std::size_t i = 0; i < H.size(); ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            b[j] += scale * d.fr[i] * H[i][j];
            for (std::size_t u = j; u < k; ++u) M[j][u] += scale * H[i][j] * H[i][u];
        }
    }
    // SG, then G' (SG).
    Matrix SG(m, std::vector<double>(k, 0.0));
    for (std::size_t a = 0; a < m; ++a) {
        for (std::size_t c = 0; c < m; ++c) {
            // A zero entry adds nothing, so the inner loop is skipped. With an all-zero shape
            // matrix SG stays zero and the fit is plain least squares.
            if (shape[a][c] == 0.0) continue;
            for (std::size_t u = 0; u < k; ++u) SG[a][u] += shape[a][c] * G[c][u];
        }
    }
    // The mirror copy has to follow the addition of the penalty sum, so that both halves carry the
    // data and penalty parts together.
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t u = j; u < k; ++u) {
            double sum = 0.0;
            for (std::size_t a = 0; a < m; ++a) sum += G[a][j] * SG[a][u];
            M[j][u] += sum;
            M[u][j] = M[j][u];
        }
    }
    std::vector<double> w(k, 0.0);
    // A Cholesky solution needs M to be positive definite. With a zero shape matrix and fewer data
    // rows than basis functions H'H is singular, so the rows alone cannot determine the weights.
    if (!CHLSolve(M, b, w, err)) return false;
    // The sums above are not checked for overflow as they form; an infinity or NaN is caught here
    // by its effect on the weights.
    if (!FiniteCurve(w, basis.GetKnots())) {
        err = FertRateTooLargeMessage(d, "the calibrated-spline fit with W = " + FormatNumber(m_W));
        return false;
    }
    // Nothing below can fail, so basis, weights and span change together, and a failed rebuild
    // leaves the earlier curve in place. The span comes from the calibration ages, which may
    // differ from both the knots and the data.
    m_Basis = std::move(spline);
    m_Weights = std::move(w);
    m_MinAge = ages.front();
    m_MaxAge = ages.back();
    return true;
}

// Outside the knots the basis is 0 and its integrals are 0 below and full
// above (evaluated at the last knot, which +infinity would turn into NaN).
bool CalibratedSplineFertBuildMethod::DoGetFR(double x, double& f, double& F, std::string& err) const {
    // m_Basis must hold a value on entry, because it is dereferenced before the test for empty
    // weights.
    const BSplines& basis = m_Basis->basis;
    const std::vector<double>& knots = basis.GetKnots();
    if (m_Weights.empty() || x < knots.front()) {
        f = 0.0;
        F = 0.0;
        return true;
    }
    // The last knot itself is not above, so its rate is evaluated normally; beyond it the rate is
    // set to 0 while F keeps the full integral.
    const bool above = x > knots.back();
    std::vector<double> values, integrals;
    if (!basis.EvaluateWithDerivs(above ? knots.back() : x, values, integrals, err)) return false;
    double rate = 0.0, cumulative = 0.0;
    for (std::size_t j = 0; j < m_Weights.size(); ++j) {
        rate += m_Weights[j] * values[j];
        cumulative += m_Weights[j] * integrals[j];
    }
    f = above ? 0.0 : rate;
    F = cumulative;
    return true;
}

bool CalibratedSplineFertBuildMethod::GetParametersTable(PropertyTable& table, std::string& /*err*/) const {
    table.Clear();
    // Before a build the table still has all six keys: the four settings show the defaults of 2
    // and the two vectors are empty.
    const FertCSBasis unbuilt;
    const FertCSBasis& s = m_Basis ? *m_Basis : unbuilt;
    table.At("BSplineDegree") = {PropertyValue(s.degree)};
    table.At("BSplineNumLo") = {PropertyValue(s.lo)};
    table.At("BSplineNumMid") = {PropertyValue(s.mid)};
    table.At("BSplineNumHi") = {PropertyValue(s.hi)};
    // These are the breakpoints as given, without the repeats that the settings add to the knots.
    FromDoubleVector(table.At("BSplinePoints"), m_Basis ? s.basis.GetBreakpoints() : std::vector<double>{});
    FromDoubleVector(table.At("BSplineWeights"), m_Weights);
    return true;
}

// The table from GetParametersTable can be read but not loaded back; the call changes nothing
// except err.
bool CalibratedSplineFertBuildMethod::SetParametersTable(const PropertyTable&, std::string& err) {
    err = "SetParametersTable not implemented yet";
    return false;
}
