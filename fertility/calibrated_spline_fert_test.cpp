#include "fertility/calibrated_spline_fert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fertility/fertility_testing.h"
#include "fertility/smoothed_fert_testing.h"

namespace {

using namespace smoothed_fert_testing;
using fertility_testing::Numbers;
using fertility_testing::Store;

Matrix Zeros() { return Matrix(6, std::vector<double>(6, 0.0)); }

std::vector<double> WeightsOf(const FertBuildMethod& m) {
    PropertyTable table;
    std::string err;
    EXPECT_TRUE(m.GetParametersTable(table, err)) << err;
    return ToDoubleVector(table.At("BSplineWeights"));
}

// Single-year rates 15 .. 49 that are the averages of the curve with the
// weights 0.05, 0.11, 0.16, 0.07, 0.01 over each year, from R 4.2.2
// (library splines):
//   knots <- c(12, 16, 20, 25, 30, 36, 44, 55)
//   basis <- function(x, k) splineDesign(knots, x, ord = 3, outer.ok = TRUE)[, k]
//   the average of basis k over [a, b) by integrate(), piece by piece
//   between the knots (rel.tol 1e-12), H1 %*% w.
constexpr double kWeights[] = {0.05, 0.11, 0.16, 0.07, 0.01};
constexpr double kRatesOfWeights[] = {
    0.019270833333333334, 0.031284722222222221, 0.043993055555555556, 0.056909722222222223,
    0.070034722222222234, 0.083222222222222211, 0.095888888888888912, 0.1078888888888889,
    0.11922222222222223,  0.12988888888888889,  0.13912121212121209,  0.14384848484848486,
    0.14330303030303032,  0.13748484848484849,  0.12639393939393942,  0.11112554112554113,
    0.096060606060606069, 0.082294372294372309, 0.06982683982683982,  0.058658008658008659,
    0.04878787878787879,  0.040156641604010029, 0.032525062656641603, 0.02583333333333334,
    0.020081453634085214, 0.015269423558897242, 0.011397243107769425, 0.0084649122807017533,
    0.0064724310776942372, 0.0052791068580542253, 0.0043221690590111647, 0.003460925039872408,
    0.0026953748006379591, 0.0020255183413078149, 0.0014513556618819775};
// With Shape() and W = 1 on the five-year rows, the same script:
//   G <- design(ages[-7], ages[-1]); H <- design(x, x + 5)
//   solve(10 * W * crossprod(H) + t(G) %*% S %*% G, 10 * W * t(H) %*% fr)
constexpr double kPenalisedWeights[] = {-0.010466099752972701, 0.081476544525920347, 0.11472770574306904,
                                        0.10370974555280689, 0.0036589307347732144};

TEST(CalibratedSplineFert, WeightsSolveThePenalisedNormalEquations) {
    struct Case {
        const char* what;
        std::string buildMethod;
        FertData data;
        std::vector<double> weights;
        double tolerance;
    };
    std::vector<double> rates(std::begin(kRatesOfWeights), std::end(kRatesOfWeights));
    const Case cases[] = {
        {"no shape penalty: the weights of the rates", "CALIBRATED_SPLINE:1000,\"CSZero\"", OneYearRows(15, rates),
         {std::begin(kWeights), std::end(kWeights)}, 1e-10},
        {"shape penalty", "CALIBRATED_SPLINE:1,\"CSShape\"", FiveYearRows(),
         {std::begin(kPenalisedWeights), std::end(kPenalisedWeights)}, 1e-9}};
    StoreCSData("CSZero", Zeros());
    StoreCSData("CSShape", Shape());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        const auto m = BuiltFrom(c.buildMethod, c.data, err);
        ASSERT_NE(m, nullptr) << err;
        const std::vector<double> w = WeightsOf(*m);
        ASSERT_EQ(w.size(), c.weights.size());
        for (std::size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(w[k], c.weights[k], c.tolerance) << k;
        // The span is the calibration grid's, not the data's.
        EXPECT_EQ(m->GetMinAge(), 12.0);
        EXPECT_EQ(m->GetMaxAge(), 55.0);
    }
}

// f and F from the weights: F rises by the mean rate times the width over
// every row the weights were made from, and nothing lies outside the knots.
TEST(CalibratedSplineFert, CurveAndParameterTable) {
    StoreCSData("CSZero", Zeros());
    std::string err;
    std::vector<double> rates(std::begin(kRatesOfWeights), std::end(kRatesOfWeights));
    const auto m = BuiltFrom("CALIBRATED_SPLINE:1000,\"CSZero\"", OneYearRows(15, rates), err);
    ASSERT_NE(m, nullptr) << err;
    for (int a = 15; a < 50; ++a) EXPECT_NEAR(MeanRate(*m, a), rates[a - 15], 1e-10) << a;
    double f = 0, F = 0, f1 = 0, F1 = 0;
    ASSERT_TRUE(m->GetFR(11, f, F, err) && m->GetFR(60, f1, F1, err)) << err;
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(F, 0.0);
    EXPECT_EQ(f1, 0.0);
    EXPECT_NEAR(Total(*m), F1, 1e-15);
    // The integral of the curve: the weights times the basis integrals
    // (knot span over the order).
    double total = 0;
    for (int k = 0; k < 5; ++k) total += kWeights[k] * (kBreakpoints[k + 3] - kBreakpoints[k]) / 3.0;
    EXPECT_NEAR(F1, total, 1e-10);

    PropertyTable table;
    ASSERT_TRUE(m->GetParametersTable(table, err)) << err;
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"BSplineDegree", "BSplineNumLo", "BSplineNumMid", "BSplineNumHi",
                                                      "BSplinePoints", "BSplineWeights"}));
    EXPECT_EQ(table.At("BSplineDegree").front().GetInt(), 2);
    EXPECT_EQ(table.At("BSplineNumMid").front().GetInt(), 2);
    EXPECT_EQ(ToDoubleVector(table.At("BSplinePoints")), kBreakpoints);
    EXPECT_FALSE(m->SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented yet");
}

// A change to the fixture's calibration data and the message the build
// fails with.
struct ReaderCase {
    const char* what;
    std::function<void(Object&)> change;
    const char* message;
};

TEST(CalibratedSplineFert, CalibrationDataMessages) {
    const auto property = [](const char* name, PropertyVector values) {
        return [=](Object& obj) { obj.SetProperty(name, values); };
    };
    const auto subtable = [](const char* name, const char* column, PropertyVector values) {
        return [=](Object& obj) { obj.m_Subtables.At(name).At(column) = values; };
    };
    const ReaderCase cases[] = {
        {"lower-case ResultsType", property("ResultsType", {PropertyValue("csdata")}),
         "Could not find results object CSCase with ResultsType=CSDATA"},
        {"ResultsType without a value", property("ResultsType", {}),
         "Could not find results object CSCase with ResultsType=CSDATA"},
        {"degree 0", property("BSplineDegree", {PropertyValue(0)}), "BSplineDegree <= 0"},
        {"degree 21", property("BSplineDegree", {PropertyValue(21)}),
         "Err: BSplineDegree 21 in calibration data CSCase is above 20."},
        {"degree a text", property("BSplineDegree", {PropertyValue("two")}),
         "Err: BSplineDegree \"two\" of calibration data CSCase is not a number."},
        {"degree without a value: 2", property("BSplineDegree", {}), ""},
        {"NumMid 3 over degree 2", property("BSplineNumMid", {PropertyValue(3)}), "BSplineNumMid > BSplineDegree"},
        {"NumLo 0", property("BSplineNumLo", {PropertyValue(0)}), "BSplineNumLo <= 0"},
        {"NumHi 3", property("BSplineNumHi", {PropertyValue(3)}), "BSplineNumHi > BSplineDegree"},
        {"NumLo 1: the first breakpoint twice", property("BSplineNumLo", {PropertyValue(1)}), ""},
        {"no knots", [](Object& obj) { obj.m_Subtables.Erase("BSplineKnots"); },
         "Could not read BSplineKnots vector in CSCase"},
        {"knots in another column", subtable("BSplineKnots", "COLUMN0001", Numbers(kBreakpoints)), ""},
        {"knot a text", subtable("BSplineKnots", "COLUMN0000", {PropertyValue(12), PropertyValue("x")}),
         "Err: COLUMN0000 \"x\" in row 2 of BSplineKnots vector in CSCase is not a number."},
        {"no Age", [](Object& obj) { obj.m_Subtables.Erase("Age"); }, "Could not read Age vector in CSCase"},
        {"one age", subtable("Age", "COLUMN0000", Numbers({12})), "Age vector has less than two elements"},
        {"ages not ascending", subtable("Age", "COLUMN0000", Numbers({12, 16, 20, 20, 30, 40, 55})),
         "Age vector must be strictly ascending in CSCase"},
        {"no ShapeMatrix", [](Object& obj) { obj.m_Subtables.Erase("ShapeMatrix"); },
         "Could not read ShapeMatrix in CSCase"},
        {"a column too few", [](Object& obj) { obj.m_Subtables.At("ShapeMatrix").Erase("COLUMN0005"); },
         "ShapeMatrix does not have 6 columns"},
        {"a row too few", subtable("ShapeMatrix", "COLUMN0002", Numbers({0, 0, 1, 0, 0})),
         "Column 2 of ShapeMatrix does not have 6 rows"},
        {"a text in the lower triangle",
         subtable("ShapeMatrix", "COLUMN0001",
                  {PropertyValue(0), PropertyValue("s"), PropertyValue(0), PropertyValue(0), PropertyValue(0),
                   PropertyValue(0)}),
         "Err: Row 1 of column 1 (\"s\") of ShapeMatrix in CSCase is not a finite number."},
        {"a text above the diagonal is not read",
         subtable("ShapeMatrix", "COLUMN0001",
                  {PropertyValue("upper"), PropertyValue(1), PropertyValue(0), PropertyValue(0), PropertyValue(0),
                   PropertyValue(0)}),
         ""},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Object obj = CSDataObject("CSCase", Shape());
        c.change(obj);
        Store(obj);
        for (const char* method : {"CALIBRATED_SPLINE", "HFC"}) {
            std::string err;
            const auto m = BuiltFrom(std::string(method) + ":1,\"CSCase\"", FiveYearRows(), err);
            if (std::string(c.message).empty()) {
                EXPECT_NE(m, nullptr) << method << ": " << err;
            } else {
                EXPECT_EQ(m, nullptr) << method;
                EXPECT_EQ(err, c.message) << method;
            }
        }
    }
}

// Takes the calibration data of the default name out of the pool for the
// scope (another test may have stored it) and puts it back after.
class WithoutDefaultCSData {
public:
    WithoutDefaultCSData() {
        if (const Object* stored = ObjectPool::Instance().Find(kDefaultFertCSDataName, "RESULTS")) m_Saved = *stored;
        ObjectPool::Instance().Delete(kDefaultFertCSDataName, "RESULTS");
    }
    ~WithoutDefaultCSData() {
        if (m_Saved) Store(*m_Saved);
    }

private:
    std::optional<Object> m_Saved;
};

// Without calibration data of the default name both methods fail; W and the
// name come by position.
TEST(CalibratedSplineFert, DefaultsAndExtraInfo) {
    const WithoutDefaultCSData without;
    for (const char* method : {"CALIBRATED_SPLINE", "HFC"}) {
        std::string err;
        EXPECT_EQ(BuiltFrom(method, FiveYearRows(), err), nullptr);
        EXPECT_EQ(err, "Could not find results object DefaultCSData with ResultsType=CSDATA");
    }
    CalibratedSplineFertBuildMethod cs;
    HFCFertBuildMethod hfc;
    EXPECT_EQ(cs.W(), 1000.0);
    EXPECT_EQ(hfc.W(), 10000.0);
    EXPECT_EQ(cs.CSDataName(), "DefaultCSData");
    EXPECT_EQ(hfc.CSDataName(), "DefaultCSData");
    std::string err;
    EXPECT_FALSE(cs.SetW(0, err));
    EXPECT_EQ(err, "CSFert: W must be positive");

    StoreCSData("CSShape", Shape());
    EXPECT_EQ(BuiltFrom("HFC:0,\"CSShape\"", FiveYearRows(), err), nullptr);
    EXPECT_EQ(err, "CSFert: W must be positive");
    // Further elements are ignored.
    EXPECT_NE(BuiltFrom("CALIBRATED_SPLINE:1,\"CSShape\",\"MAXITS=5\"", FiveYearRows(), err), nullptr) << err;
}

// The weights solve a system linear in the rates: rates 1e306 times larger
// give weights and a total 1e306 times larger, all finite. 10 W times a rate
// near the largest double (about 1.8e308) is not finite, on a row below the
// knots (whose basis averages are 0, and inf * 0 is NaN) as on one within;
// nor is a sum of such products over rows that are each finite (10 * 5 *
// 3.1e306 = 1.55e308, seven rows of it): the fit is refused, naming the
// largest rate. HFC builds on the same fit.
TEST(CalibratedSplineFert, RatesTooLargeForTheFit) {
    StoreCSData("CSShape", Shape());
    std::string err;
    const FertData data = FiveYearRows();
    FertData scaled = data;
    for (double& r : scaled.fr) r *= 1e306;
    const auto unit = BuiltFrom("CALIBRATED_SPLINE:5,\"CSShape\"", data, err);
    ASSERT_NE(unit, nullptr) << err;
    const auto large = BuiltFrom("CALIBRATED_SPLINE:5,\"CSShape\"", scaled, err);
    ASSERT_NE(large, nullptr) << err;
    const std::vector<double> w = WeightsOf(*unit), wLarge = WeightsOf(*large);
    ASSERT_EQ(wLarge.size(), w.size());
    double top = 0;
    for (double x : w) top = std::max(top, std::abs(x));
    for (std::size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(wLarge[k] / 1e306, w[k], 1e-12 * top) << k;
    EXPECT_NEAR(Total(*large) / 1e306, Total(*unit), 1e-12 * std::abs(Total(*unit)));

    struct Case {
        const char* what;
        FertData data;
        const char* message;
    };
    const std::vector<double> starts = {15, 20, 25, 30, 35, 40, 45}, ends = {20, 25, 30, 35, 40, 45, 50};
    const Case cases[] = {
        {"a row below the knots", Rows({2}, {3}, {1e308}),
         "Err: Fertility rate 1e+308 at age 2 is too large for the calibrated-spline fit with W = 5."},
        {"a row within the knots", Rows({30}, {31}, {1.5e308}),
         "Err: Fertility rate 1.5e+308 at age 30 is too large for the calibrated-spline fit with W = 5."},
        {"seven rows", Rows(starts, ends, {3e306, 3e306, 3e306, 3e306, 3.1e306, 3e306, 3e306}),
         "Err: Fertility rate 3.1e+306 at age 35 is too large for the calibrated-spline fit with W = 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* method : {"CALIBRATED_SPLINE", "HFC"}) {
            const auto m = BuiltFrom(std::string(method) + ":5,\"CSShape\"", c.data, err);
            EXPECT_EQ(m, nullptr) << method;
            EXPECT_EQ(err, c.message) << method;
        }
    }
}

// HFC keeps the calibrated curve's shape by single years 12 .. 54 and the
// observed births; its nodes are the whole years 12 to 55.
TEST(HFCFert, RescaledSingleYearsOfTheCalibratedCurve) {
    StoreCSData("CSShape", Shape());
    std::string err;
    const FertData data = FiveYearRows();
    const auto hfc = BuiltFrom("HFC:1,\"CSShape\"", data, err);
    const auto cs = BuiltFrom("CALIBRATED_SPLINE:1,\"CSShape\"", data, err);
    ASSERT_NE(hfc, nullptr) << err;
    ASSERT_NE(cs, nullptr) << err;
    double observed = 0;
    for (int i = 0; i < data.n; ++i) observed += data.fr[i] * (data.xend[i] - data.x[i]);
    EXPECT_NEAR(Total(*hfc), observed, 1e-12 * observed);

    double shapeTotal = 0;
    for (int a = 12; a < 55; ++a) shapeTotal += std::max(MeanRate(*cs, a), 0.0);
    for (int a = 12; a < 55; ++a) {
        EXPECT_NEAR(MeanRate(*hfc, a), std::max(MeanRate(*cs, a), 0.0) * observed / shapeTotal, 1e-12) << a;
    }
    double f = 0, F = 0;
    ASSERT_TRUE(hfc->GetFR(12, f, F, err)) << err;
    EXPECT_EQ(F, 0.0);
    ASSERT_TRUE(hfc->GetFR(55.01, f, F, err)) << err;
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(hfc->GetMinAge(), 12.0);
    EXPECT_EQ(hfc->GetMaxAge(), 55.0);

    HFCFertBuildMethod unbuilt;
    EXPECT_FALSE(unbuilt.GetFR(30, f, F, err));
    EXPECT_EQ(err, "Fertility curve has not been built");
}

// A calibrated curve that is 0 on every year 12 .. 54 (a basis on 60 .. 90)
// has no shape to scale: with births observed the build fails, without it
// gives 43 years of 0.
TEST(HFCFert, ACurveOfZeroYears) {
    Store(CSDataObject("CSLate", Shape(), {60, 63, 66, 70, 74, 78, 84, 90}, {60, 63, 66, 70, 74, 80, 90}));
    std::string err;
    EXPECT_EQ(BuiltFrom("HFC:1,\"CSLate\"", FiveYearRows(), err), nullptr);
    EXPECT_EQ(err, "HFC: calibrated curve is zero on ages 12 to 55");
    FertData none = FiveYearRows();
    none.fr.assign(none.fr.size(), 0.0);
    const auto m = BuiltFrom("HFC:1,\"CSLate\"", none, err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(Total(*m), 0.0);
}

// W weighs the rates against the shape: W = 0 would fit the shape alone, a
// curve of no births whatever the rates, and a negative W has no fit. Both
// methods refuse either, and a text (which reads as 0), alike.
TEST(CalibratedSplineFert, WMustBePositive) {
    StoreCSData("CSShape", Shape());
    for (const char* w : {"0", "-1", "\"abc\""}) {
        for (const char* method : {"CALIBRATED_SPLINE", "HFC"}) {
            std::string err;
            EXPECT_EQ(BuiltFrom(std::string(method) + ":" + w + ",\"CSShape\"", FiveYearRows(), err), nullptr)
                << method << " W = " << w;
            EXPECT_EQ(err, "CSFert: W must be positive") << method << " W = " << w;
        }
    }
}

}  // namespace
