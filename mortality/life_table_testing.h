// Test helper: a consistent life table of a piecewise-constant force, every
// column in closed form.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "mortality/testing.h"

namespace mortality_testing {

// Over an interval of length n at force mu from l: l' = l e^(-mu n),
// L = (l - l') / mu, m = mu, q = 1 - l'/l, a = (L - n l') / (l - l'); the open
// interval has L = l / mu, q = 1 and a = e = 1 / mu. T and e sum L from the end.
struct KnownTable {
    std::vector<double> age, mu, l, d, L, m, q, a, T, e;
};

inline KnownTable MakeKnownTable() {
    KnownTable t;
    t.age = {0, 1, 5, 10, 20, 40, 60, 80};
    t.mu = {0.02, 0.002, 0.001, 0.0012, 0.002, 0.008, 0.03, 0.1};
    const std::size_t n = t.age.size();
    double l = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        t.l.push_back(l);
        const bool open = i + 1 == n;
        const double len = open ? kInf : t.age[i + 1] - t.age[i];
        const double next = open ? 0.0 : l * std::exp(-t.mu[i] * len);
        t.d.push_back(l - next);
        t.L.push_back((l - next) / t.mu[i]);
        t.m.push_back(t.mu[i]);
        t.q.push_back(open ? 1.0 : 1.0 - next / l);
        t.a.push_back(open ? 1.0 / t.mu[i] : (t.L.back() - len * next) / (l - next));
        l = next;
    }
    t.T.assign(n, 0.0);
    double after = 0.0;
    for (std::size_t i = n; i-- > 0;) {
        after += t.L[i];
        t.T[i] = after;
    }
    for (std::size_t i = 0; i < n; ++i) t.e.push_back(t.T[i] / t.l[i]);
    return t;
}

// A "MORTALITY" object holding all eight columns in its "LifeTable".
inline Object KnownTableObject(const std::string& name, const std::string& method, const KnownTable& t) {
    return MortalityObject(name, method, "LifeTable",
                           {{"Age", t.age},
                            {"DeathRate", t.m},
                            {"DeathProb", t.q},
                            {"SeparationFactor", t.a},
                            {"SurvivalFraction", t.l},
                            {"Deaths", t.d},
                            {"YearsLived", t.L},
                            {"YearsLivedAfter", t.T},
                            {"LifeExp", t.e}});
}

}  // namespace mortality_testing
