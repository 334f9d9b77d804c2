// The properties every built model keeps, checked by the fuzz targets on
// each curve that builds. A curve breaks one only where its method's
// definition allows it, as the family's list of exceptions says by name
// (mortality/mort_exceptions.h and its peers); any other break stops the
// run with the input.
//
// - Mortality: l(0) = 1, l in [0, 1] never rising on a 0.1-year grid to the
//   last age of the data and then over the open interval; the years lived
//   between two grid ages between 0 and the interval's length times l at its
//   start; life expectancy finite and not negative at every grid age; the
//   worksheet's death probabilities in [0, 1], death rates and years lived
//   not negative; the causes' survivors sum to l. A curve whose method lets
//   l rise or leave [0, 1] between its nodes keeps l falling at its nodes and
//   every answer finite (its years, and so its life expectancy, may then be
//   negative).
// - Population: the density and every count not negative, N never falling,
//   the total equal to the sum of the counts over a partition of the ages.
// - Fertility: f not negative, F never falling, the total fertility rate and
//   births finite and not negative.
// - Migration: S(0) = 1, S in [0, 1] never rising, the worksheet's migration
//   probabilities in [0, 1], the destinations' survivors sum to S.
// - A parameter table that a built method gives reads back into a curve of
//   the same method (or the method reads no tables) with the same answers.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fertility/fert_exceptions.h"
#include "fertility/fertility_pool.h"
#include "fertility/fertility_queries.h"
#include "fuzz/fuzz_support.h"
#include "migration/migration_exceptions.h"
#include "migration/migration_pool.h"
#include "migration/migration_queries.h"
#include "mortality/measures.h"
#include "mortality/mort_exceptions.h"
#include "mortality/mortality_pool.h"
#include "multi/multi_exceptions.h"
#include "population/pcurve_exceptions.h"
#include "population/pcurve_pool.h"
#include "store/object.h"
#include "store/text.h"

namespace model_checks {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Rounding allowed in a survival fraction or a share (values of order 1).
constexpr double kShareTol = 1e-9;
// The accuracy of person-years, which the curves integrate to about 1e-7
// (relative; over long intervals of the open tail, 1e-5).
constexpr double kYearsTol = 1e-5;

// The names of the population curve the fertility checks count births in,
// stored by the target (its "Population" is the fertility objects' FromPop).
inline constexpr const char* kPopulationHandle = "FuzzPop";

// The finite ages of the data tables' age columns.
inline std::vector<double> DataAges(const Object& object) {
    std::vector<double> ages;
    for (const std::string& name : object.m_Subtables.Keys()) {
        const PropertyTable& table = *object.m_Subtables.Find(name);
        for (const char* column : {"Age", "StartAge", "EndAge"}) {
            const PropertyVector* values = table.Find(column);
            if (values == nullptr) continue;
            for (const PropertyValue& v : *values) {
                if (v.IsNumber() && std::isfinite(v.GetDouble())) ages.push_back(v.GetDouble());
            }
        }
    }
    return ages;
}

// The largest data age within [1, 130]: the grids run to it and then over
// the open interval.
inline double LastAge(const Object& object) {
    double last = 1.0;
    for (const double age : DataAges(object)) last = std::max(last, age);
    return std::min(last, 130.0);
}

// The smallest data age, or -1e9 when that is lower: where a partition of
// all ages may start.
inline double FirstAge(const Object& object) {
    double first = -1e9;
    for (const double age : DataAges(object)) first = std::min(first, age);
    return first;
}

// 0, step, 2 step, ... to last, then points over the open interval.
inline std::vector<double> AgeGrid(double last, double step) {
    std::vector<double> ages;
    const int n = static_cast<int>(std::ceil(last / step));
    for (int k = 0; k <= n; ++k) ages.push_back(k * step);
    for (double d : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) ages.push_back(ages.back() < last + d ? last + d : ages.back() + d);
    return ages;
}

// A query that fails must say why; the checks of the curve stop there, as a
// worksheet cell would show the message.
inline std::string At(const std::string& method, const char* what, double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " at age %.17g", x);
    return method + ": " + what + buffer;
}

inline bool Answered(bool ok, const std::string& err, const std::string& method, const char* what,
                     double x = std::numeric_limits<double>::quiet_NaN()) {
    if (!ok && err.empty()) FuzzFail("%s failed without a message", At(method, what, x).c_str());
    return ok;
}

// The causes of a DeathRatios table: every column but Age and Use, as its
// reader takes them (a column named EndAge is a cause there).
inline std::vector<std::string> RatioCodes(const Object& object, const char* table) {
    std::vector<std::string> codes;
    const PropertyTable* t = object.m_Subtables.Find(table);
    if (t == nullptr) return codes;
    for (const std::string& column : t->Keys()) {
        const std::string upper = ToUpper(column);
        if (upper != "AGE" && upper != "USE") codes.push_back(column);
    }
    return codes;
}

inline std::string JoinCodes(const std::vector<std::string>& codes) {
    std::string list;
    for (const std::string& c : codes) list += (list.empty() ? "" : ",") + c;
    return list;
}

// The causes' survivors at x: each in [0, l(x)], each cause with its
// complement and all causes together sum to l(x).
inline void CheckCauses(const Mortality& curve, const std::vector<std::string>& codes, double x, double s,
                        const std::string& method, bool mayLeaveRange) {
    std::string err;
    std::vector<double> own, others;
    for (const std::string& code : codes) {
        double c = 0, other = 0;
        if (!Answered(curve.CauseSurvFrac(code, x, c, err), err, method, "CauseSurvFrac", x)) return;
        if (!Answered(curve.CauseSurvFrac("~" + code, x, other, err), err, method, "CauseSurvFrac", x)) return;
        if (!std::isfinite(c) || (!mayLeaveRange && (c < -kShareTol || c > s + kShareTol))) {
            FuzzFail("%s: survivors %.17g dying of %s outside [0, l = %.17g]", At(method, "causes", x).c_str(), c,
                     code.c_str(), s);
        }
        double sd = 0;
        if (Answered(curve.SDSurvFrac(code, x, sd, err), err, method, "SDSurvFrac", x) &&
            (!std::isfinite(sd) || (!mayLeaveRange && (sd < -kShareTol || sd > 1 + kShareTol)))) {
            FuzzFail("%s: single-decrement survival %.17g of %s", At(method, "causes", x).c_str(), sd, code.c_str());
        }
        own.push_back(c);
        others.push_back(other);
    }
    // Each share is integrated on its own, so their sums keep l to a share
    // of the largest of them (thousands where a negative force is allowed).
    double largest = 1.0;
    for (std::size_t k = 0; k < own.size(); ++k) largest = std::max({largest, std::abs(own[k]), std::abs(others[k])});
    double sum = 0;
    for (std::size_t k = 0; k < own.size(); ++k) {
        if (std::abs(own[k] + others[k] - s) > kShareTol * largest) {
            FuzzFail("%s: %s and the other causes hold %.17g + %.17g, l = %.17g", At(method, "causes", x).c_str(),
                     codes[k].c_str(), own[k], others[k], s);
        }
        sum += own[k];
    }
    if (std::abs(sum - s) > kShareTol * largest * std::max<double>(1.0, static_cast<double>(codes.size()))) {
        FuzzFail("%s: the causes' survivors sum to %.17g, l = %.17g", At(method, "causes", x).c_str(), sum, s);
    }
}

// The mortality worksheet measures at x over n years, from l(x) = s.
inline void CheckMortalityMeasures(const std::string& handle, double x, double n, double s, const std::string& method,
                                   bool mayRise) {
    std::string err;
    double q = 0, m = 0, years = 0, e = 0, p = 0;
    if (Answered(DeathProb(handle, x, n, q, err), err, method, "DeathProb", x) &&
        (!std::isfinite(q) || (!mayRise && (q < -kShareTol || q > 1 + kShareTol)))) {
        FuzzFail("%s over %g years: %.17g", At(method, "DeathProb", x).c_str(), n, q);
    }
    if (Answered(DeathRate(handle, x, n, m, err), err, method, "DeathRate", x) &&
        (!std::isfinite(m) || (!mayRise && m < 0))) {
        FuzzFail("%s over %g years: %.17g", At(method, "DeathRate", x).c_str(), n, m);
    }
    if (Answered(YearsLived(handle, x, n, years, err), err, method, "YearsLived", x) &&
        (!std::isfinite(years) ||
         (!mayRise && (years < -kYearsTol * n || years > n * s * (1 + kYearsTol) + kShareTol)))) {
        FuzzFail("%s over %g years: %.17g with l = %.17g", At(method, "YearsLived", x).c_str(), n, years, s);
    }
    if (Answered(SurvProb(handle, x, n, p, err), err, method, "SurvProb", x) &&
        (!std::isfinite(p) || (!mayRise && (p < -kShareTol || p > 1 + kShareTol)))) {
        FuzzFail("%s over %g years: %.17g", At(method, "SurvProb", x).c_str(), n, p);
    }
    if (s > 0 && Answered(LifeExp(handle, x, e, err), err, method, "LifeExp", x) &&
        (!std::isfinite(e) || (!mayRise && e * s < -kYearsTol))) {
        FuzzFail("%s: %.17g", At(method, "LifeExp", x).c_str(), e);
    }
}

// l at the curve's own nodes never rises: what a method that may rise only
// between its nodes still keeps.
inline void CheckMortalityNodes(const Mortality& curve, const std::string& method) {
    std::vector<double> ages, sf, years;
    std::string err;
    if (!Answered(curve.GetSFCurve(ages, sf, years, err), err, method, "GetSFCurve")) return;
    double prev = 1;
    for (std::size_t i = 0; i < ages.size() && i < sf.size(); ++i) {
        if (!(sf[i] >= 0 && sf[i] <= prev + 1e-12 + 1e-9 * prev)) {
            FuzzFail("%s: l = %.17g at node %.17g after %.17g", method.c_str(), sf[i], ages[i], prev);
        }
        prev = sf[i];
    }
}

// The decrement or transition method of the object: the name in its
// property ("MultiDecBuildMethod", "MultiTransBuildMethod"), or the default.
inline std::string RatioMethod(const Object& object, const char* property) {
    const PropertyVector* values = object.m_Body.Find(property);
    if (values == nullptr || values->empty() || !(*values)[0].IsString()) return "CONSTANT_RATIO";
    const std::string text = (*values)[0].GetString();
    return text.substr(0, text.find(':'));
}

inline void CheckMortality(const std::string& handle, const Mortality& curve, const std::string& method,
                           const Object& object) {
    const MethodException* rises = MortMayRise(method);
    const bool mayRise = rises != nullptr;
    if (rises != nullptr && rises->scope == MethodException::Scope::kBetweenNodes) CheckMortalityNodes(curve, method);
    std::string err;
    double s = 0, y = 0;
    if (!Answered(curve.GetSF(0, s, y, err), err, method, "SF", 0)) return;
    if (s != 1 || y != 0) FuzzFail("%s: l = %.17g, years %.17g", At(method, "SF", 0).c_str(), s, y);
    double sInf = 0, yInf = 0;
    const bool open = Answered(curve.GetSF(kInf, sInf, yInf, err), err, method, "SF", kInf);
    // A curve that may leave [0, 1] between its nodes may also live negative
    // years in all (a quintic through nodes 70 years apart swings below 0).
    if (open && (!std::isfinite(yInf) || (!mayRise && yInf < 0) || !(sInf >= 0 && sInf <= 1))) {
        FuzzFail("%s: at +infinity l = %.17g, years %.17g", method.c_str(), sInf, yInf);
    }
    const double last = LastAge(object);
    const std::vector<std::string> causes = RatioCodes(object, "DeathRatios");
    // A curve that may rise between its nodes has a negative force there,
    // which its causes share.
    const bool causesMayLeaveRange =
        mayRise || MultiDecMayGoNegative(RatioMethod(object, "MultiDecBuildMethod")) != nullptr;
    double prevX = 0, prevS = 1, prevY = 0;
    for (const double x : AgeGrid(last, 0.1)) {
        if (x == 0) continue;
        if (!Answered(curve.GetSF(x, s, y, err), err, method, "SF", x)) return;
        // A curve that may rise between its nodes may leave [0, 1] there too.
        if (!std::isfinite(s) || !std::isfinite(y) || (!mayRise && (s < 0 || s > 1 + 1e-12))) {
            FuzzFail("%s: l = %.17g, years %.17g", At(method, "SF", x).c_str(), s, y);
        }
        if (!mayRise && s > prevS + 1e-12 + 1e-9 * prevS) {
            FuzzFail("%s: l rises from %.17g at %.17g to %.17g", At(method, "SF", x).c_str(), prevS, prevX, s);
        }
        // A curve that may leave [0, 1] between its nodes may live any years
        // there, negative where l is: l may peak between two grid ages far
        // above both (HYBRID_FORCE's dip before a steep open tail reached
        // l = 1e136), so its years need only be finite.
        const double lived = y - prevY;
        const double larger = std::max(prevS, s);
        if (!mayRise && (lived < -kYearsTol * std::max(1.0, std::abs(y)) ||
                         lived > (x - prevX) * larger * (1 + kYearsTol) + 1e-9 * std::max(1.0, y))) {
            FuzzFail("%s: %.17g years lived from %.17g, interval %.17g times l = %.17g", At(method, "SF", x).c_str(),
                     lived, prevX, x - prevX, larger);
        }
        // The years still to live, not the expectation itself, are judged
        // against rounding: where l is tiny their quotient magnifies it, and
        // LifeExp refuses one that is not finite.
        if (open && s > 0 && !mayRise && yInf - y < -kYearsTol * std::max(1.0, yInf)) {
            FuzzFail("%s: years still to live %.17g (years %.17g of %.17g, l = %.17g)", At(method, "SF", x).c_str(),
                     yInf - y, y, yInf, s);
        }
        if (!causes.empty() && std::abs(x - std::round(x)) < 1e-9) {
            CheckCauses(curve, causes, x, s, method, causesMayLeaveRange);
        }
        prevX = x;
        prevS = s;
        prevY = y;
    }
    if (open && !mayRise && sInf > prevS + 1e-12) {
        FuzzFail("%s: l rises to %.17g at +infinity from %.17g", method.c_str(), sInf, prevS);
    }
    for (const double x : {0.0, 1.0, 5.0, std::floor(last / 2), last, last + 10}) {
        if (!Answered(curve.GetSF(x, s, y, err), err, method, "SF", x)) return;
        for (const double n : {1.0, 5.0}) CheckMortalityMeasures(handle, x, n, s, method, mayRise);
    }
}

inline void CheckPopulation(const std::string& handle, const PCurve& curve, const std::string& method,
                            const Object& object) {
    const bool mayGoNegative = PCurveMayGoNegative(method) != nullptr;
    std::string err;
    double total = 0;
    if (!Answered(TotalNumber(handle, total, err), err, method, "TotalNumber")) return;
    if (!std::isfinite(total) || total < 0) FuzzFail("%s: TotalNumber %.17g", method.c_str(), total);
    const double tol = 1e-9 * std::max(1.0, total);
    const double last = LastAge(object);
    double prevN = 0, prevX = 0;
    for (const double x : AgeGrid(last, 0.5)) {
        double density = 0, below = 0;
        if (!Answered(curve.GetNumber(x, density, below, err), err, method, "GetNumber", x)) return;
        if (!std::isfinite(density) || !std::isfinite(below) || (!mayGoNegative && below < -tol)) {
            FuzzFail("%s: density %.17g, below %.17g", At(method, "GetNumber", x).c_str(), density, below);
        }
        if (!mayGoNegative && (density < -tol || below < prevN - tol)) {
            FuzzFail("%s: density %.17g, below %.17g after %.17g at %.17g", At(method, "GetNumber", x).c_str(),
                     density, below, prevN, prevX);
        }
        prevN = below;
        prevX = x;
    }
    // A partition of all ages: below 0 (from the first age of the data),
    // single years to 5, five-year groups to the last age, the rest.
    std::vector<double> edges = {FirstAge(object), 0, 1, 2, 3, 4};
    for (double a = 5; a <= last; a += 5) edges.push_back(a);
    double sum = 0, size = 0;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const double a = edges[k];
        const double h = k + 1 < edges.size() ? edges[k + 1] - a : kInf;
        double part = 0;
        if (!Answered(Number(handle, a, h, part, err), err, method, "Number", a)) return;
        if (!std::isfinite(part) || (!mayGoNegative && part < -tol)) {
            FuzzFail("%s over %.17g years: %.17g", At(method, "Number", a).c_str(), h, part);
        }
        sum += part;
        size += std::abs(part);
    }
    if (std::abs(sum - total) > 1e-9 * std::max(1.0, size)) {
        FuzzFail("%s: the counts over a partition sum to %.17g, TotalNumber %.17g", method.c_str(), sum, total);
    }
}

inline void CheckFertility(const std::string& handle, const Fertility& curve, const std::string& method,
                           const Object& object) {
    const bool mayGoNegative = FertMayGoNegative(method) != nullptr;
    std::string err;
    double total = 0;
    if (!Answered(TotalFertRate(handle, total, err), err, method, "TotalFertRate")) return;
    if (!std::isfinite(total) || (!mayGoNegative && total < 0)) {
        FuzzFail("%s: TotalFertRate %.17g", method.c_str(), total);
    }
    const double tol = 1e-9 * std::max(1.0, std::abs(total));
    double prevF = 0, prevX = 0;
    for (const double x : AgeGrid(std::max(60.0, LastAge(object)), 0.25)) {
        double f = 0, F = 0;
        if (!Answered(curve.GetFR(x, f, F, err), err, method, "GetFR", x)) return;
        if (!std::isfinite(f) || !std::isfinite(F)) FuzzFail("%s: f %.17g, F %.17g", At(method, "GetFR", x).c_str(), f, F);
        if (!mayGoNegative && (f < -tol || F < prevF - tol || F < -tol)) {
            FuzzFail("%s: f %.17g, F %.17g after %.17g at %.17g", At(method, "GetFR", x).c_str(), f, F, prevF, prevX);
        }
        prevF = F;
        prevX = x;
    }
    double births = 0;
    if (Answered(Births(handle, kPopulationHandle, 1e-6, births, err), err, method, "Births") &&
        (!std::isfinite(births) || (!mayGoNegative && births < -1e-9))) {
        FuzzFail("%s: Births %.17g", method.c_str(), births);
    }
}

inline void CheckMigration(const std::string& handle, const Migration& curve, const std::string& method,
                           const Object& object) {
    const bool mayRise = MigrationMayRise(method) != nullptr;
    std::string err;
    double s = 0, ssf = 0;
    if (!Answered(curve.GetSF(0, s, ssf, err), err, method, "SF", 0)) return;
    if (s != 1 || ssf != 0) FuzzFail("%s: S = %.17g, SSF %.17g", At(method, "SF", 0).c_str(), s, ssf);
    const double last = LastAge(object);
    const std::vector<std::string> destinations = curve.GetToPops();
    const bool destinationsMayLeaveRange =
        MultiTransMayGoNegative(RatioMethod(object, "MultiTransBuildMethod")) != nullptr;
    double prevX = 0, prevS = 1, prevY = 0;
    for (const double x : AgeGrid(last, 0.1)) {
        if (x == 0) continue;
        if (!Answered(curve.GetSF(x, s, ssf, err), err, method, "SF", x)) return;
        if (!std::isfinite(s) || !std::isfinite(ssf) || s < 0 || s > 1 + 1e-12) {
            FuzzFail("%s: S = %.17g, SSF %.17g", At(method, "SF", x).c_str(), s, ssf);
        }
        if (!mayRise && s > prevS + 1e-12 + 1e-9 * prevS) {
            FuzzFail("%s: S rises from %.17g at %.17g to %.17g", At(method, "SF", x).c_str(), prevS, prevX, s);
        }
        // The person-years are integrated to a share of their total, as
        // mortality's are: where S is tiny that rounding outweighs it.
        const double lived = ssf - prevY;
        if (lived < -kYearsTol * std::max(1.0, ssf) ||
            lived > (x - prevX) * std::max(prevS, s) * (1 + kYearsTol) + 1e-9 * std::max(1.0, ssf)) {
            FuzzFail("%s: %.17g years from %.17g", At(method, "SF", x).c_str(), lived, prevX);
        }
        if (!destinations.empty() && std::abs(x - std::round(x)) < 1e-9) {
            double sum = 0;
            for (const std::string& to : destinations) {
                double g = 0;
                if (!Answered(curve.GetDestSF(to, x, g, err), err, method, "GetDestSF", x)) return;
                if (!std::isfinite(g) || (!destinationsMayLeaveRange && (g < -kShareTol || g > s + kShareTol))) {
                    FuzzFail("%s: %s holds %.17g of S = %.17g", At(method, "GetDestSF", x).c_str(), to.c_str(), g, s);
                }
                sum += g;
            }
            if (std::abs(sum - s) > kShareTol * static_cast<double>(destinations.size())) {
                FuzzFail("%s: the destinations hold %.17g, S = %.17g", At(method, "GetDestSF", x).c_str(), sum, s);
            }
        }
        prevX = x;
        prevS = s;
        prevY = ssf;
    }
    for (const double x : {0.0, 1.0, 15.0, last}) {
        for (const double n : {1.0, 5.0}) {
            double q = 0;
            if (Answered(MigrationProb(handle, x, n, q, err), err, method, "MigrationProb", x) &&
                (!std::isfinite(q) || (!mayRise && (q < -kShareTol || q > 1 + kShareTol)))) {
                FuzzFail("%s over %g years: %.17g", At(method, "MigrationProb", x).c_str(), n, q);
            }
        }
    }
}

}  // namespace model_checks
