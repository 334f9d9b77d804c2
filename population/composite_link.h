// The fit both penalised composite link models run (an internal header of
// population/): the composition of single-year counts into groups, the
// Newton steps at a penalty, the penalty search, and the extra-info keys the
// two models share.
#pragma once

#include <string>
#include <vector>

#include "population/pclm.h"
#include "population/pcurve_build_method.h"
#include "store/extra_info.h"

// The options both models read; every build starts from the model's defaults.
struct CompositeLinkOptions {
    int maxAge = 110;
    int order = 2;
    double penalty = -1.0;  // negative: search
    int infoType = 0;
    int maxIts = 10;
};

// The groups' counts and the single ages each covers, lo <= i < hi with lo =
// max(trunc(x), 0) and hi = trunc(min(e, MaxAge + 1)); an open group covers
// its start to MaxAge, a group with hi <= lo none.
struct CoveredGroups {
    std::vector<double> y;
    std::vector<int> lo, hi;
};
CoveredGroups CoverGroups(const PCurveData& data, int maxAge);

// Every group's count is a number of at least 0; else "Err: " + method +
// ": the group from age x holds y persons; counts must be numbers of at
// least 0." (the Poisson deviance has no value at a negative count).
bool CheckCounts(const PCurveData& data, const std::string& method, std::string& err);

// Each group with persons must cover an age the model fits (modelled[i]);
// else "Err: " + method + ": the group from age x holds persons but covers no
// " + what. Without it the group's persons would vanish from the fit.
bool CheckCoverage(const PCurveData& data, const CoveredGroups& groups, const std::vector<bool>& modelled,
                   const std::string& method, const std::string& what, std::string& err);

struct CompositeLinkFit {
    std::vector<double> coef;
    double deviance = 0.0;
    double dimension = 0.0;
};

// gamma_i = exp(sum_k B_ik alpha_k) at ages 0 .. MaxAge (a row of zeros
// gives 0: the basis does not reach that age), mu_j the sum over the ages
// group j covers, fitted by Newton steps on the penalised log likelihood.
struct CompositeLinkModel {
    std::vector<std::vector<double>> basis;    // B, MaxAge + 1 rows of K values
    std::vector<std::vector<double>> penalty;  // P = D'D, K x K
    CoveredGroups groups;
    bool normal = false;            // normal errors with variances v_j, else Poisson
    std::vector<double> variances;
    std::vector<double> start;      // the coefficients every fit starts from
    int maxIts = 10;

    // maxIts steps, or fewer once a step moves no coefficient by more than
    // rounding (1e-12 of the largest), since the rest would give the same
    // fit: M = sum_j mu_j w_j X_j X_j' (X_j the gradient of
    // ln mu_j, w_j = 1 or mu_j / v_j), z = sum_j (y_j - mu_j) w_j X_j + M
    // alpha, alpha = (M + lambda P)^+ z with singular values below 1e-10 of
    // the largest dropped (by the symmetric eigen-decomposition, whose
    // eigenvalue magnitudes are M + lambda P's singular values, so the
    // solution and pseudo-inverse of an SVD solve at a fraction of its
    // cost). The effective dimension sum_j mu_j w_j X_j' H X_j
    // and the deviance use mu, w, X of the last step and H its (M + lambda
    // P)^+. The solver's message on failure.
    bool Fit(double lambda, CompositeLinkFit& fit, std::string& err) const;
    // The single-year counts of coefficients: 0 at an age with a zero basis
    // row or covered by no group, else exp(eta_i).
    std::vector<double> Counts(const std::vector<double>& coef) const;
};

// lambda >= 0: one fit there; else the search of the criterion of infoType,
// a trial whose fit fails counting as NaN, and the fit at the choice. chosen
// is the penalty of the returned fit; fits counts every fit made.
bool FitOrSearch(const CompositeLinkModel& model, double lambda, int infoType, double& chosen,
                 CompositeLinkFit& fit, int& fits, std::string& err);

// The keys both models read, with the shared messages; ages up to maxAge.
ExtraInfoMessage Unparsed(const std::string& name);
ExtraInfoSetter MaxAgeSetter(int& target, int maxAge);
ExtraInfoSetter OrderSetter(int& target);
// A number (negative: search), or a criterion name, which also asks for the search.
ExtraInfoSetter PenaltySetter(CompositeLinkOptions& options);
ExtraInfoSetter InfoTypeSetter(int& target);
ExtraInfoSetter MaxItsSetter(int& target);
