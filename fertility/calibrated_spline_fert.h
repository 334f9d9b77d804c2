// Calibrated-spline fertility: a B-spline curve fitted to the observed rates
// by penalised least squares, the basis and the penalty coming from
// calibration data, a "RESULTS" object whose "ResultsType" is exactly
// "CSDATA", looked up by name in the ObjectPool and then in the data
// directory:
//
//   body "BSplineDegree"            degree d >= 1 of the basis (default 2)
//   body "BSplineNumLo", "...Mid", "...Hi"
//                                   1 .. d each (default d): the first, each
//                                   interior and the last breakpoint is
//                                   repeated d + 1 - setting times in the knots
//   "BSplineKnots", "COLUMN0000"    the breakpoints, ascending
//   "Age", "COLUMN0000"             calibration ages A(0) < ... < A(m), m >= 1
//   "ShapeMatrix"                   m columns of m values: the symmetric shape
//                                   penalty S over the m calibration
//                                   intervals; column t gives S(i, t) = S(t, i)
//                                   for i >= t, the values above the diagonal
//                                   are not read
//
// A property without values counts as absent. The object is read afresh at
// every build.
//
// With B(k) the basis and I(k, x) its integral from the first knot, the
// weights w solve (10 W H'H + G'SG) w = 10 W H'fr, H(i, k) and G(a, k) the
// averages of B(k) over data row i and calibration interval a;
// f(x) = sum w(k) B(k, x), F(x) = sum w(k) I(k, x).
//
// Extra info of both methods, by position: 1st W (a number), 2nd the name of
// the calibration data (default "DefaultCSData"); further elements are
// ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fertility/fert_build_method.h"
#include "fertility/smoothed_fert.h"
#include "numeric/bspline.h"
#include "store/object.h"

inline constexpr const char* kDefaultFertCSDataName = "DefaultCSData";

// The calibration data by name (a name or a handle): "Could not find results
// object " + name + " with ResultsType=CSDATA" when neither the pool nor the
// data directory holds one.
bool FindCSData(const std::string& name, Object& out, std::string& err);
// The basis of the object (name for messages): "BSplineDegree <= 0",
// "BSplineNumLo <= 0", "BSplineNumLo > BSplineDegree" (the same for Mid and
// Hi), "Could not read BSplineKnots vector in " + name, the basis's own
// messages; a text where a number belongs, a degree above 20 and more than
// kMaxCSBasis functions with an "Err: ..." message naming the value.
struct FertCSBasis {
    int degree = 2, lo = 2, mid = 2, hi = 2;
    BSplines basis{2};
};
bool ReadSplineBasis(const Object& obj, const std::string& name, FertCSBasis& out, std::string& err);
// The calibration ages and the m x m shape matrix: "Could not read Age vector
// in " + name, "Age vector has less than two elements", "Age vector must be
// strictly ascending in " + name, "Could not read ShapeMatrix in " + name,
// "ShapeMatrix does not have " + m + " columns", "Column " + t + " of
// ShapeMatrix does not have " + m + " rows"; a text where a number belongs
// with an "Err: ..." message.
bool ReadShapeMatrix(const Object& obj, const std::string& name, std::vector<double>& ages,
                     std::vector<std::vector<double>>& shape, std::string& err);

// The positional extra info of both methods: the first element, if any, is W
// (as a number), the second, if any, the name of the calibration data; the
// rest is ignored. Never fails and does not check W.
void ReadCSExtraInfo(const std::vector<PropertyValue>& elements, double& w, std::string& name);

inline constexpr int kMaxCSDegree = 20;
inline constexpr int kMaxCSBasis = 1000;

// "CALIBRATED_SPLINE". W defaults to 1000; a W from the extra info that is
// not positive (a text reads as 0) fails as SetW does. The fertile span is the
// calibration ages A(0) to A(m). A fit whose weights, or whose f and F at
// some age, would not be finite numbers (10 W times a rate near the largest
// double, even on a row outside the knots) fails with "Err: Fertility rate "
// + the largest rate in size + " at age " + its row's start age + " is too
// large for the calibrated-spline fit with W = " + W + ".".
class CalibratedSplineFertBuildMethod final : public FertBuildMethod {
public:
    bool BuildFromFR(const FertData& data, std::string& err) override;
    bool IsBuilt() const override { return m_Basis.has_value(); }
    std::string NotBuiltMessage() const override { return "Fertility curve has not been built"; }
    // "BSplineDegree", "BSplineNumLo", "BSplineNumMid", "BSplineNumHi" (one
    // integer each), "BSplinePoints" (the breakpoints), "BSplineWeights".
    bool GetParametersTable(PropertyTable& table, std::string& err) const override;
    // Fails with "SetParametersTable not implemented yet".
    bool SetParametersTable(const PropertyTable& table, std::string& err) override;

    // W <= 0 fails with "CSFert: W must be positive".
    bool SetW(double w, std::string& err);
    void SetCSDataName(const std::string& name) { m_CSDataName = name; }

    double W() const { return m_W; }
    const std::string& CSDataName() const { return m_CSDataName; }
    const std::vector<double>& Weights() const { return m_Weights; }

protected:
    // With no weights, f = F = 0.
    bool DoGetFR(double x, double& f, double& F, std::string& err) const override;

private:
    double m_W = 1000.0;
    std::string m_CSDataName = kDefaultFertCSDataName;
    std::optional<FertCSBasis> m_Basis;
    std::vector<double> m_Weights;
};

// "HFC": the calibrated-spline curve (W defaults to 10000) by single years
// 12 .. 54, each year's births g(i) = max(F(13 + i) - F(12 + i), 0), scaled
// so that they sum to the births of the observed step function, as a hybrid
// curve of the 43 years (nodes 12, 13, ..., 55). A curve that is 0 on every
// year fails with "HFC: calibrated curve is zero on ages 12 to 55" unless the
// observed births are 0 too. "Fertility curve has not been built" before a
// build.
class HFCFertBuildMethod final : public HybridEndedFertBuildMethod {
public:
    bool BuildFromFR(const FertData& data, std::string& err) override;
    std::string NotBuiltMessage() const override { return "Fertility curve has not been built"; }

    double W() const { return m_W; }
    const std::string& CSDataName() const { return m_CSDataName; }

private:
    double m_W = 10000.0;
    std::string m_CSDataName = kDefaultFertCSDataName;
};
