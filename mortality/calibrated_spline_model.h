// The single-year model the calibrated-spline methods fit: a life table on
// the whole years of the calibration grid 1, 2, ..., Omega whose force of
// mortality in year j (age j + 1 to j + 2) is constant,
//
//   mu[j] = exp(sum over k of B[j][k] theta[k]),   B = the grid basis,
//
// with survival l[0] = l0 at age 1, l[a] = l[a-1] exp(-mu[a-1]) at age a + 1,
// and person-years from birth by the trapezoid rule, T[0] = (1 + l0) / 2,
// T[a] = T[a-1] + (l[a-1] + l[a]) / 2. An age x addresses the tables by its
// whole year: l(x) = l[trunc(x) - 1], so fractional ages act as the whole
// year below them. Each call computes the tables afresh from theta.
#pragma once

#include <string>
#include <vector>

#include "mortality/calibration_data.h"
#include "mortality/mort_build_method.h"

class CalibratedSplineModel {
public:
    using Matrix = std::vector<std::vector<double>>;

    // The model of the calibration data (which must outlive it) with l0 =
    // firstSF, the survival to age 1.
    CalibratedSplineModel(const CalibrationData& data, double firstSF);

    // l at ages 1, 2, ..., Omega.
    std::vector<double> Survival(const std::vector<double>& theta) const;

    // The central death rate of each interval [x, xend) of the record (only
    // its count and ages are read) and its derivatives with respect to
    // theta, one row of K per interval. An end beyond Omega (or +infinity)
    // is read as Omega. The rate is (l(x) - l(xend)) / (T(xend) - T(x)); where
    // that has no positive survivors, deaths or years it is the previous
    // interval's rate (0.6 for the first), while the derivative row still
    // follows the formula. Fails with "DeathRate: Xbeg >= Omega" for an
    // interval starting at or after Omega, and for one starting below age 1
    // or ending before it starts.
    bool DeathRate(const std::vector<double>& theta, const MortData& intervals, std::vector<double>& rates,
                   Matrix& jacobian, std::string& err) const;

    // The average force of each interval between consecutive node ages
    // (from age 1 to ends[0], then ends[i-1] to ends[i]): the forces of the
    // whole years from trunc(start) to trunc(end) - 1 over the exact length,
    // with derivatives as above. An end beyond Omega is read as Omega, so the
    // interval after it fails with "ForceXY: Xbeg >= Omega"; "ForceXY: iy out
    // of bounds" when an end's year lies beyond the tables; node ages must
    // ascend.
    bool ForceXY(const std::vector<double>& theta, const std::vector<double>& ends, std::vector<double>& forces,
                 Matrix& jacobian, std::string& err) const;

private:
    struct Tables {
        std::vector<double> mu;    // N years
        std::vector<double> l;     // N + 1 ages
        std::vector<double> t;     // person-years from birth to each age
        std::vector<double> sumL;  // sumL[a] = l[0] + ... + l[a]
    };
    Tables Compute(const std::vector<double>& theta) const;
    // jacobian row k = sum over years c of g(c) mu[c] B[c][k].
    void ChainToCoefficients(const Tables& tables, const std::vector<double>& g, std::vector<double>& row) const;

    const CalibrationData& m_Data;
    double m_FirstSF;
};

// Divides each derivative row by its value: the derivatives of ln(value).
void ToRelativeDerivatives(const std::vector<double>& values, CalibratedSplineModel::Matrix& jacobian);
