#include "multi/ratio_multi_trans.h"

#include "store/numbers.h"

// Row i covers [a_i, e_i) with the curve's S_i = S(a_i) and T = S(e_i). Going
// down from the last row (which splits everybody present at its start):
// without an overlap (a_(i+1) >= e_i) l(a_i) = l(a_(i+1)) + r_i (S_i -
// S_(i+1)); with one, the survivors at e_i are those of the first later row
// that starts at or after e_i, carried back to e_i along its preceding
// effective ratio (or, when every later row starts before e_i, the last
// row's ratios times T), and l(a_i) adds r_i (S_i - T). The effective ratio
// q_i is the slope (l(a_i) - l(a_(i+1))) / (S_i - S_(i+1)).
bool ConstantRatioMultiTransBuildMethod::Prepare(const MigrationRatiosData& data, RatioTable& table,
                                                 std::string& err) const {
    const int n = data.m_NumRows;
    const int codes = data.m_NumCodes;
    if (n == 0) {
        err = "MigrationRatios table has zero rows";
        return false;
    }
    if (codes == 0) {
        err = "MigrationRatios table has zero columns";
        return false;
    }
    const std::vector<double>& a = data.m_StartAges;
    const std::vector<double>& e = data.m_EndAges;
    const RatioRows& r = data.m_Ratios;
    RatioTable prepared;
    prepared.ages = a;
    prepared.sf.assign(n, 0.0);
    prepared.survivors.assign(n, std::vector<double>(codes, 0.0));
    RatioRows& q = prepared.ratios;
    q.assign(n, std::vector<double>(codes, 0.0));
    RatioRows& l = prepared.survivors;
    std::vector<double>& S = prepared.sf;

    double T = 0.0, B = 0.0;
    if (!CurveSF(e[n - 1], T, err) || !CurveSF(a[n - 1], B, err)) return false;
    for (int k = 0; k < codes; ++k) l[n - 1][k] = B * r[n - 1][k];
    q[n - 1] = r[n - 1];
    S[n - 1] = B;
    for (int i = n - 2; i >= 0; --i) {
        if (!CurveSF(e[i], T, err) || !CurveSF(a[i], B, err)) return false;
        if (a[i + 1] >= e[i]) {
            for (int k = 0; k < codes; ++k) l[i][k] = l[i + 1][k] + r[i][k] * (B - S[i + 1]);
            q[i] = r[i];
        } else {
            int m = i + 1;
            while (m < n - 1 && e[i] > a[m]) ++m;
            if (B - S[i + 1] == 0.0) {
                err = "Overlapping MigrationRatios rows without moves at age " + FormatNumber(a[i]);
                return false;
            }
            for (int k = 0; k < codes; ++k) {
                const double atEnd = a[m] >= e[i] ? l[m][k] + q[m - 1][k] * (T - S[m]) : q[n - 1][k] * T;
                l[i][k] = atEnd + r[i][k] * (B - T);
                q[i][k] = (l[i][k] - l[i + 1][k]) / (B - S[i + 1]);
            }
        }
        S[i] = B;
    }
    table = std::move(prepared);
    return true;
}

namespace {
const bool kRegistered = MultiTransBuildMethodFamily::Register<ConstantRatioMultiTransBuildMethod>("CONSTANT_RATIO");
}  // namespace
