// The shared frame of the smoothing build methods that work on one-year
// values: read the one-year death rates or death probabilities at ages
// 0 .. 110 off a raw curve, smooth their logarithms, and rebuild the curve
// from 111 closed one-year rows (ages 0 .. 111). Ages below the smoothing
// start keep their raw values. OneYearSmootherMortBuildMethod is the outline
// of such a method.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mortality/fit_once.h"
#include "mortality/hybrid_force.h"
#include "mortality/mort_build_method.h"
#include "store/extra_info.h"
#include "store/method_family.h"
#include "store/property_value.h"

namespace one_year_smoothing {

inline constexpr int kLastAge = 110;          // one-year values at ages 0 .. kLastAge
inline constexpr int kAgeCount = kLastAge + 1;
inline constexpr double kMaxStartAge = 60.0;  // the smoothing start is at most this age

enum class OneYearKind { Rate, Probability };

// Ages 0 .. kLastAge.
std::vector<double> Ages();

// v[a] for a = 0 .. kLastAge from the curve's S and Y at a and a + 1: the
// central rate (S(a) - S(a+1)) / (Y(a+1) - Y(a)) or the probability
// (S(a) - S(a+1)) / S(a). On a steep table S falls below the rounding of
// the cumulative years (about 1e-16 of e0) at the oldest ages, so that
// their difference no longer resolves the year, and a curve whose Y is
// integrated numerically leaves an error in it that can exceed a year's
// person-years long before that: where Y(a+1) - Y(a) is at most 1e-12 of
// Y(a+1), or lies outside [S(a+1), S(a)] (the years of a falling l) by more
// than 1e-6 of S(a), the rate is the year's integrated force from S alone,
// -ln(S(a+1) / S(a)). Fails with the curve's message, or with
// zeroYearsMessage where nobody is left alive (S(a) = 0).
bool ReadOneYearValues(const MortBuildMethod& curve, OneYearKind kind, std::vector<double>& v, std::string& err,
                       const char* zeroYearsMessage = "Zero years lived");

// y = ln v. A value that is 0, negative or not finite has no usable
// logarithm (a year without deaths gives 0): it is refused with a message
// naming the method and the age rather than passing -infinity or NaN on.
bool LogOneYearValues(const std::vector<double>& v, OneYearKind kind, const std::string& method,
                      std::vector<double>& y, std::string& err);

// The first smoothed age: minAge (a non-negative whole number) capped at 60.
int SmoothingStartAge(double minAge);

// 111 closed rows [a, a+1) with use 1 and the given values.
MortData OneYearRecord(const std::vector<double>& values);

// Rebuilds the curve from the record: BuildFromDR for rates, BuildFromDP
// with no open interval (-1) for probabilities.
bool RebuildFromOneYear(HybridForceMortBuildMethod& curve, OneYearKind kind, const MortData& record,
                        std::string& err);

// The outline of a smoother of the log values: the curve's one-year values
// of kind (ReadOneYearValues) and their logarithms (LogOneYearValues,
// naming method), fitted by fit on the ages 0 .. 110; the values from the
// smoothing start of minAge on become exp of predict at their age, and the
// curve is rebuilt from them (RebuildFromOneYear). The first failure ends it.
using LogFit =
    std::function<bool(const std::vector<double>& ages, const std::vector<double>& logs, std::string& err)>;
using LogPrediction = std::function<bool(double age, double& logValue, std::string& err)>;
bool SmoothLogValues(HybridForceMortBuildMethod& curve, OneYearKind kind, const std::string& method, double minAge,
                     const LogFit& fit, const LogPrediction& predict, std::string& err);

// The "MINAGE" key: a number (else "Problem parsing value of MinAge extra
// info element :" + text) truncated to a whole number, at least 0 (else
// "MinAge < 0").
ExtraInfoSetter MinAgeSetter(double& minAge);

}  // namespace one_year_smoothing

// A smoother of one-year values. A build reads the method's extra info, puts
// the data into a hybrid-force curve (its failure reported as the method's
// preprocessing message) and has the method smooth that curve's one-year
// values and rebuild it; the curve answers every query. Both builds run on a
// copy of Method, so that a refused build leaves the method as it was; within
// one build from probabilities only the first BuildFromSF smooths, and the
// bootstrap's later rebuilds keep that smoothed curve.
template <class Method>
class OneYearSmootherMortBuildMethod : public MortBuildMethod {
public:
    bool BuildFromSF(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                     std::string& err) final {
        // A later rebuild within one build from probabilities keeps the fit made.
        if (m_FitOnce.Fitted()) return true;
        if (!BuildOnCopy(Self(), [&](Method& next) { return next.BuildFromSurvival(xend, sf, openYears, err); })) {
            return false;
        }
        m_FitOnce.MarkFitted();
        return true;
    }
    // The smoothed curve answers.
    bool IsBuilt() const final { return m_Curve.IsBuilt(); }
    std::string NotBuiltMessage() const final { return m_Curve.NotBuiltMessage(); }

protected:
    // preprocessingFailed: the message of data the raw curve refuses.
    explicit OneYearSmootherMortBuildMethod(const char* preprocessingFailed)
        : m_PreprocessingFailed(preprocessingFailed) {}

    // The method's extra info; none by default.
    virtual bool ReadExtraInfo(std::string& /*err*/) { return true; }
    // Smooths the one-year values of m_Curve, of the kind the raw data gave,
    // and rebuilds m_Curve.
    virtual bool Smooth(one_year_smoothing::OneYearKind kind, std::string& err) = 0;

    bool DoBuildFromDR(const MortData& data, std::string& err) final {
        return BuildOnCopy(Self(), [&](Method& next) { return next.BuildFromRates(data, err); });
    }
    // The bootstrap, of which only the first BuildFromSF smooths.
    bool DoBuildFromDP(const MortData& data, double openLifeExp, std::string& err) final {
        return m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
    }
    bool DoSF(double x, double& sf, double& cumYears, std::string& err) const final {
        return m_Curve.SF(x, sf, cumYears, err);
    }

    HybridForceMortBuildMethod m_Curve;

private:
    Method& Self() { return static_cast<Method&>(*this); }

    // The builds themselves, on the copy, which a failure leaves half built.
    bool BuildFromRates(const MortData& data, std::string& err) {
        if (!ReadExtraInfo(err)) return false;
        std::string inner;
        if (!m_Curve.BuildFromDR(data, inner)) {
            err = m_PreprocessingFailed;
            return false;
        }
        return Smooth(one_year_smoothing::OneYearKind::Rate, err);
    }
    bool BuildFromSurvival(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                           std::string& err) {
        if (!ReadExtraInfo(err)) return false;
        std::string inner;
        if (!m_Curve.BuildFromSF(xend, sf, openYears, inner)) {
            err = m_PreprocessingFailed;
            return false;
        }
        return Smooth(one_year_smoothing::OneYearKind::Probability, err);
    }

    const char* m_PreprocessingFailed;
    FitOnce m_FitOnce;
};
