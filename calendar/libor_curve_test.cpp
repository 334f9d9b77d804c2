/*
 * Builds Libor curves from small hand-made tables through CreateCurve and checks the merged
 * market, the refusals, the extrapolation and the bootstrapped factors. The table helpers fill the
 * constant columns, LiborObject joins tables and properties into a curve object, and Build or
 * BuildFailure turns that into a curve or an error text. Simple build methods such as TEST_LINEAR,
 * which answers 1 - t, isolate the market handling, while TEST_FLAT_FORWARD prices the instruments
 * for the numerical tests. Times are years of 365 days from 15 January 2024, the settlement date
 * of the cash and swap rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/calendar_testing.h"
#include "calendar/curve_testing.h"

namespace {

using calendar_testing::Dates;
using calendar_testing::Table;
using calendar_testing::Texts;
using curve_testing::CurveObject;
using store_testing::Doubles;

// PropertyVector of n copies of a value.
PropertyVector Repeat(const PropertyValue& value, std::size_t n) { return PropertyVector(n, value); }

// The number of maturities sets the row count, and the constant columns are repeated to match. The
// rates and use columns go in as given, so a caller must size them itself.
PropertyTable CashTable(const PropertyVector& maturities, const PropertyVector& rates, const PropertyVector& use) {
    const std::size_t n = maturities.size();
    return Table({{"Settle", Repeat(PropertyValue(20240115), n)},
                  {"Maturity", maturities},
                  {"Basis", Repeat(PropertyValue("ACT/365"), n)},
                  {"Rate", rates},
                  {"Use", use}});
}

// Unlike cash and swaps, each future has its own settlement date, and it is quoted by price in
// hundredths of a percent below 10000: 9500 stands for a rate of 0.05.
PropertyTable FuturesTable(const PropertyVector& settles, const PropertyVector& maturities,
                           const PropertyVector& prices, const PropertyVector& use) {
    return Table({{"Settle", settles},
                  {"Maturity", maturities},
                  {"Basis", Repeat(PropertyValue("ACT/360"), maturities.size())},
                  {"Price", prices},
                  {"Use", use}});
}

// One frequency serves all rows. RollDate equals Settle, so the payment dates fall on the 15th
// like the maturities used here.
PropertyTable SwapTable(const PropertyVector& maturities, const char* frequency, const PropertyVector& coupons,
                        const PropertyVector& use) {
    const std::size_t n = maturities.size();
    return Table({{"Settle", Repeat(PropertyValue(20240115), n)},
                  {"Maturity", maturities},
                  {"RollDate", Repeat(PropertyValue(20240115), n)},
                  {"Freq", Repeat(PropertyValue(frequency), n)},
                  {"Basis", Repeat(PropertyValue("ACT/365"), n)},
                  {"Coupon", coupons},
                  {"Use", use}});
}

// A Libor curve object with every bump property ("NO_BUMP") and the tables given.
Object LiborObject(const std::string& method, std::initializer_list<std::pair<const char*, PropertyTable>> tables) {
    Object o = CurveObject("L1", method);
    // A bump property is required even for a table with no rows, so all three are set here and the
    // refusal test erases them one at a time.
    for (const char* bump : {"CashBump", "FuturesBump", "SwapBump"}) o.SetProperty(bump, {PropertyValue("NO_BUMP")});
    for (const auto& [name, table] : tables) o.SetSubtable(name, table);
    return o;
}

// A function that returns a value cannot use ASSERT, so a failed build is recorded here and null
// is returned. Callers that go on to use the curve must check it themselves.
std::unique_ptr<Curve> Build(const Object& object) {
    std::string err;
    std::unique_ptr<Curve> curve = CreateCurve(object, err);
    EXPECT_NE(curve, nullptr) << err;
    return curve;
}

// Expects the build to fail and returns its message for an exact comparison. If a curve is built
// after all, the expectation here fails as well.
std::string BuildFailure(const Object& object) {
    std::string err;
    EXPECT_EQ(CreateCurve(object, err), nullptr);
    return err;
}

// The market the build method was handed, as its parameters table shows it.
PropertyTable Market(const Curve& curve) {
    PropertyTable table;
    std::string err;
    EXPECT_TRUE(curve.GetParametersTable(table, err)) << err;
    return table;
}

// Turns a date such as 20240215 into years from 15 January 2024: 31 days / 365, about 0.0849.
// Going through day numbers counts 29 February, so 20260115 is 731/365 and not 2.
double Years(double yyyymmdd) {
    std::vector<double> ymd;
    ComponentsFromDateNumber(yyyymmdd, DateFormats::kYYYYMMDD, ymd);
    return (FixedFromGregorian(ymd) - FixedFromGregorian(2024, 1, 15)) / 365;
}

TEST(LiborCurve, MergesTheInstrumentsInOrderOfMaturity) {
    // The tables are listed with swaps first and cash last, the reverse of their maturities, so
    // the expected order cannot come from the order of listing.
    const std::unique_ptr<Curve> curve = Build(LiborObject(
        "TEST_LINEAR",
        {{"Swaps", SwapTable(Dates({20260115}), "SEMI", Doubles({0.034}), Doubles({1}))},
         {"Futures", FuturesTable(Dates({20240320}), Dates({20240620}), {PropertyValue(10000 - 500)}, Doubles({2}))},
         {"Cash", CashTable(Dates({20240215}), Doubles({0.03}), Doubles({1}))}}));
    ASSERT_NE(curve, nullptr);
    const PropertyTable market = Market(*curve);
    EXPECT_EQ(*market.Find("Type"), Texts({"CASH", "FUTURE", "SWAP"}));
    // Cash and swaps start on the valuation date, time 0, while the future starts at its own
    // settlement in March.
    EXPECT_EQ(*market.Find("Start"), Doubles({0, Years(20240320), 0}));
    EXPECT_EQ(*market.Find("Maturity"), Doubles({Years(20240215), Years(20240620), Years(20260115)}));
    EXPECT_EQ(*market.Find("Use"), Doubles({1, 2, 1}));
    // Two years of semi-annual coupons make four payments; cash and the future pay once.
    EXPECT_EQ(*market.Find("Payments"), (PropertyVector{PropertyValue(1), PropertyValue(1), PropertyValue(4)}));
    const PropertyVector& rates = *market.Find("Rate");
    EXPECT_EQ(rates[0], PropertyValue(0.03));
    // The rate is computed from the price, so it is compared with a tolerance, whereas the cash
    // and swap rates are passed through and must match exactly.
    EXPECT_NEAR(rates[1].GetDouble(), 0.05, 1e-15);  // a futures price of 9500
    EXPECT_EQ(rates[2], PropertyValue(0.034));
    std::vector<double> times, factors;
    std::string err;
    ASSERT_TRUE(curve->GetDFCurve(times, factors, err)) << err;
    // In reading order: cash, futures, swaps.
    EXPECT_EQ(times, (std::vector<double>{Years(20240215), Years(20240620), Years(20260115)}));
    // TEST_LINEAR's 1 - t at the cash maturity, which shows that times and factors are paired.
    EXPECT_EQ(factors[0], 1 - Years(20240215));
}

TEST(LiborCurve, DropsCashAndSwapsThatOverlapTheFuturesInUse) {
    // Futures from 15 March to 20 June 2024. Of the cash rows maturing on or
    // after 15 March only the first is kept; a swap must mature more than
    // six days after 20 June.
    const PropertyTable futures = FuturesTable(Dates({20240415, 20240315}), Dates({20240620, 20240515}),
                                               Doubles({9600, 9610}), Doubles({1, 1}));
    // The February deposit stays and so does the one on 15 March, the first on or after the
    // futures start. The one on 15 June is dropped.
    const PropertyTable cash =
        CashTable(Dates({20240201, 20240315, 20240615}), Doubles({0.03, 0.031, 0.032}), Doubles({1, 1, 1}));
    // Two swaps a day apart pin the cutoff: the one of 25 June is dropped and the one of 26 June
    // stays.
    const PropertyTable swaps =
        SwapTable(Dates({20240625, 20240626}), "QUARTERLY", Doubles({0.04, 0.041}), Doubles({1, 1}));
    std::vector<double> times, factors;
    std::string err;
    const std::unique_ptr<Curve> curve =
        Build(LiborObject("TEST_LINEAR", {{"Cash", cash}, {"Futures", futures}, {"Swaps", swaps}}));
    ASSERT_NE(curve, nullptr);
    ASSERT_TRUE(curve->GetDFCurve(times, factors, err)) << err;
    // The June future comes before the May one because the curve lists its times in reading order,
    // not by maturity.
    EXPECT_EQ(times, (std::vector<double>{Years(20240201), Years(20240315), Years(20240620), Years(20240515),
                                          Years(20240626)}));

    // With no futures in use nothing overlaps.
    const PropertyTable unused = FuturesTable(Dates({20240415, 20240315}), Dates({20240620, 20240515}),
                                              Doubles({9600, 9610}), Doubles({0, -1}));
    // Weights of 0 and -1 both count as not in use, so the June deposit and the 25 June swap are
    // back and no futures maturity appears.
    const std::unique_ptr<Curve> all =
        Build(LiborObject("TEST_LINEAR", {{"Cash", cash}, {"Futures", unused}, {"Swaps", swaps}}));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(all->GetDFCurve(times, factors, err)) << err;
    EXPECT_EQ(times, (std::vector<double>{Years(20240201), Years(20240315), Years(20240615), Years(20240625),
                                          Years(20240626)}));
}

// Each case spoils one thing in an otherwise readable object, so the exact message shows which
// check refused it.
TEST(LiborCurve, RefusesMarketsItCannotRead) {
    const PropertyTable oneCash = CashTable(Dates({20240715}), Doubles({0.03}), Doubles({1}));
    struct Case {
        const char* label;
        Object object;
        const char* message;
    };
    // The futures table is empty, yet the missing bump is still reported, so that property is
    // looked up before the rows matter.
    Object noBump = LiborObject("TEST_LINEAR", {{"Futures", PropertyTable()}});
    noBump.m_Body.Erase("FuturesBump");
    Object noCashBump = LiborObject("TEST_LINEAR", {{"Cash", oneCash}});
    noCashBump.m_Body.Erase("CashBump");
    Object noSwapBump = LiborObject("TEST_LINEAR", {{"Swaps", PropertyTable()}});
    noSwapBump.m_Body.Erase("SwapBump");
    Object noMethod = LiborObject("TEST_LINEAR", {{"Cash", oneCash}});
    noMethod.m_Body.Erase("BuildMethod");
    // Two maturities but one rate: the second row has nothing to read.
    PropertyTable shortRates = CashTable(Dates({20240715, 20250115}), Doubles({0.03, 0.032}), Doubles({1, 1}));
    shortRates.At("Rate") = Doubles({0.03});
    PropertyTable noUse = oneCash;
    // An absent column is reported with the same words as one that is too short.
    noUse.Erase("Use");
    PropertyTable textRate = oneCash;
    // A text cell must be refused with its column, value and row, and the row is counted from 1 in
    // the message.
    textRate.At("Rate") = Texts({"3%"});
    PropertyTable badBasis = oneCash;
    badBasis.At("Basis") = Texts({"ACT/366"});
    const Case kCases[] = {
        {"no futures bump", noBump, "Err: No futuresbump property in curve L1"},
        {"no cash bump", noCashBump, "Err: No cashbump property in curve L1"},
        {"no swap bump", noSwapBump, "Err: No swapbump property in curve L1"},
        {"no build method", noMethod, "Err: No BuildMethod property in curve L1"},
        {"unknown build method", LiborObject("BOOTSTRAP", {{"Cash", oneCash}}),
         "LiborCurveBuilder::SetBuildMethod - Unknown BuildMethod BOOTSTRAP"},
        {"nothing in use", LiborObject("TEST_LINEAR", {{"Cash", CashTable(Dates({20240715}), Doubles({0.03}), Doubles({0}))}}),
         "LiborCurveBuilder: market is empty"},
        {"no rows", LiborObject("TEST_LINEAR", {{"Cash", PropertyTable()}}), "LiborCurveBuilder: market is empty"},
        {"one maturity twice",
         LiborObject("TEST_LINEAR", {{"Cash", oneCash},
                                     {"Futures", FuturesTable(Dates({20240415}), Dates({20240715}), Doubles({9600}),
                                                              Doubles({1}))}}),
         "Err: Duplicate maturies in curve."},
        {"a short column", LiborObject("TEST_LINEAR", {{"Cash", shortRates}}),
         "Err: Column Rate of table Cash in curve L1 is shorter than its Maturity column."},
        {"a missing column", LiborObject("TEST_LINEAR", {{"Cash", noUse}}),
         "Err: Column Use of table Cash in curve L1 is shorter than its Maturity column."},
        {"a missing swap column",
         LiborObject("TEST_LINEAR", {{"Swaps", [] {
                                          // Built in a lambda called on the spot, because the
                                          // table must lose a column inside an initializer list.
                                          PropertyTable t = SwapTable(Dates({20260115}), "SEMI", Doubles({0.034}),
                                                                      Doubles({1}));
                                          t.Erase("Freq");
                                          return t;
                                      }()}}),
         "Err: Column Freq of table Swaps in curve L1 is shorter than its Maturity column."},
        {"a text rate", LiborObject("TEST_LINEAR", {{"Cash", textRate}}),
         R"(Err: Column Rate of table Cash in curve L1 holds "3%" in row 1, which is not a number.)"},
        {"a bad basis", LiborObject("TEST_LINEAR", {{"Cash", badBasis}}),
         "Err: Daycount ACT/366 is not a recognised daycount method."},
        {"a bad swap frequency", LiborObject("TEST_LINEAR", {{"Swaps", SwapTable(Dates({20260115}), "semi",
                                                                                  Doubles({0.034}), Doubles({1}))}}),
         "Err: 'semi' is not a correctly formatted interval."},
        {"an unknown extrapolation",
         [&] {
             // The market itself is good here. The name of the extrapolation is checked while the
             // curve is created, so the failure shows at build time and not at the first time past
             // the end.
             Object o = LiborObject("TEST_LINEAR", {{"Cash", oneCash}});
             o.SetProperty("ExtrapMethod", {PropertyValue("CUBIC")});
             return o;
         }(),
         "Unknown ExtrapMethod: CUBIC"},
    };
    for (const Case& c : kCases) {
        // Adds the label to a failure message, since all cases share the same expectation below.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BuildFailure(c.object), c.message);
    }
}

// Cash at 6 months and 1 year, rolled on flat forward rates.
Object TwoDeposits(const char* method, const char* extrapolation) {
    Object o = LiborObject(method, {{"Cash", CashTable(Dates({20240715, 20250115}), Doubles({0.03, 0.032}),
                                                       Doubles({1, 1}))}});
    // The only property that differs between the curves compared below, so their factors up to the
    // end must agree.
    o.SetProperty("ExtrapMethod", {PropertyValue(extrapolation)});
    return o;
}

// Returns 0 after recording a failure if the curve cannot answer, so a later comparison may fail
// too.
double Factor(const Curve& curve, double t) {
    double factor = 0;
    std::string err;
    EXPECT_TRUE(curve.DiscountFactorAtTime(t, factor, err)) << err;
    return factor;
}

TEST(LiborCurveExtrap, ExtendsTheCurveInClosedForm) {
    // 15 January 2024 to 15 January 2025 spans 29 February: 366 days, a time of about 1.0027.
    const double tMax = 366.0 / 365;
    // The curve without closed-form extrapolation supplies the end factor and the factor a day
    // earlier, from which the expected rates are worked out independently of LiborCurveExtrap.
    const std::unique_ptr<Curve> native = Build(TwoDeposits("TEST_FLAT_FORWARD", "NATIVE"));
    ASSERT_NE(native, nullptr);
    const double dfMax = Factor(*native, tMax);
    const double df1 = Factor(*native, tMax - 1.0 / 365);
    // The 1-year deposit prices to par: 1 = D(T) (1 + 0.032 * 366/365).
    EXPECT_NEAR(dfMax, 1 / (1 + 0.032 * tMax), 1e-13);

    struct Case {
        const char* method;
        double rate;     // of the closed form below
        bool fromZero;   // exp(-rate t) rather than dfMax exp(-rate (t - tMax))
    };
    const Case kCases[] = {
        {"CONSTANT_ZERO", -std::log(dfMax) / tMax, true},
        {"CONSTANT_FORWARD", std::log(dfMax / df1) / (-1.0 / 365), false},
        // The last instrument's rate, continuous over its one period.
        {"CONSTANT_PAR", std::log(1 + 0.032 * tMax) / tMax, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.method);
        const std::unique_ptr<Curve> curve = Build(TwoDeposits("TEST_FLAT_FORWARD", c.method));
        ASSERT_NE(curve, nullptr);
        // From just past the end to 30 years. The tolerance is scaled by the expected factor, so
        // it stays as strict where the factor is small.
        for (const double t : {tMax + 1e-6, tMax + 0.5, 3.0, 30.0}) {
            const double expected = c.fromZero ? std::exp(-c.rate * t) : dfMax * std::exp(-c.rate * (t - tMax));
            EXPECT_NEAR(Factor(*curve, t), expected, 1e-14 * expected) << t;
        }
        // Up to the end the market answers; beyond it the extrapolation
        // starts from the market's factor there.
        EXPECT_EQ(Factor(*curve, 0.7), Factor(*native, 0.7));
        // The end itself still belongs to the market, hence exact equality. A switch at t >= tMax
        // could differ in the last digits.
        EXPECT_EQ(Factor(*curve, tMax), dfMax);
        // Checks that there is no jump. At a rate near 3.3% a step of 1e-9 years moves the factor
        // by about 3e-11, inside the tolerance.
        EXPECT_NEAR(Factor(*curve, tMax + 1e-9), dfMax, 1e-10);
        std::vector<double> times, factors;
        std::string err;
        ASSERT_TRUE(curve->GetDFCurve(times, factors, err)) << err;
        // The listed nodes are the market's own, so the last factor does not depend on the
        // extrapolation.
        EXPECT_EQ(factors.back(), dfMax);
    }
    // Past the end the flat forward method goes on at its last rate, as the
    // constant forward does.
    EXPECT_NEAR(Factor(*native, 3.0), dfMax * std::exp(-kCases[1].rate * (3.0 - tMax)), 1e-9);
}

TEST(LiborCurveExtrap, RefusesEndPointsWithoutAFiniteRate) {
    struct Case {
        const char* label;
        Object object;
        const char* message;
    };
    // TEST_LINEAR answers 1 - t: non-positive from a year on.
    const auto lastDeposit = [](double maturity, double rate, const char* extrapolation) {
        // The first deposit is fixed and the second carries the maturity and rate under test.
        // TEST_LINEAR takes no account of rates, so the rate matters only to CONSTANT_PAR.
        Object o = LiborObject("TEST_LINEAR", {{"Cash", CashTable(Dates({20240415, maturity}), Doubles({0.03, rate}),
                                                                   Doubles({1, 1}))}});
        o.SetProperty("ExtrapMethod", {PropertyValue(extrapolation)});
        return o;
    };
    // The dates are chosen for what 1 - t gives. 14 January 2025 is 365 days on, so t = 1 and the
    // factor is exactly 0; 15 January 2026 is t = 731/365 and gives about -1.003. For the par
    // case, a rate of -3 over 182/365 makes 1 + r a about -0.496, which has no logarithm.
    const Case kCases[] = {
        {"ends on the valuation date", lastDeposit(20240115, 0.03, "CONSTANT_ZERO"),
         "LiborCurveExtrap: Could not set CONSTANT_ZERO parameters"},
        {"zero factor at the end, zero rate", lastDeposit(20250114, 0.03, "CONSTANT_ZERO"),
         "LiborCurveExtrap: Could not set CONSTANT_ZERO parameters"},
        {"negative factor at the end, zero rate", lastDeposit(20260115, 0.03, "CONSTANT_ZERO"),
         "LiborCurveExtrap: Could not set CONSTANT_ZERO parameters"},
        {"negative factor at the end, forward", lastDeposit(20260115, 0.03, "CONSTANT_FORWARD"),
         "LiborCurveExtrap: Could not set CONSTANT_FORWARD parameters"},
        {"1 + r a below 0", lastDeposit(20240715, -3, "CONSTANT_PAR"),
         "LiborCurveExtrap: Could not set CONSTANT_PAR parameters"},
        {"no factor at the end", TwoDeposits("TEST_NAN", "CONSTANT_PAR"), "LiborCurveExtrap: Could not set max discfact"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BuildFailure(c.object), c.message);
    }
    // The same ends are fine without the extrapolation.
    EXPECT_NE(Build(lastDeposit(20260115, 0.03, "NATIVE")), nullptr);
    // The rate of -3 is no obstacle to CONSTANT_FORWARD, which reads only factors: 1 - 182/365 is
    // about 0.501, and the day before is positive too.
    EXPECT_NE(Build(lastDeposit(20240715, -3, "CONSTANT_FORWARD")), nullptr);
}

// Deposits of 6 months (3.0%) and 1 year (3.2%) and par swaps of 2 to 10
// years on 15 January 2024, no holidays, ACT/365 throughout.
const double kSwapCoupons[] = {0.034, 0.0355, 0.0365, 0.0372, 0.0378, 0.0383, 0.0387, 0.039, 0.0392};

// The same deposits and coupons for both bootstrap tests, so only the payment frequency of the
// swaps changes the factors.
Object ParMarket(const char* frequency) {
    PropertyVector maturities;
    // Composes yyyymmdd numbers: 2026 * 10000 + 115 is 20260115. The nine years must match the
    // nine coupons in kSwapCoupons and the nine weights below.
    for (int year = 2026; year <= 2034; ++year) maturities.emplace_back(year * 10000 + 115.0);
    PropertyVector coupons;
    for (double c : kSwapCoupons) coupons.emplace_back(c);
    return LiborObject("TEST_FLAT_FORWARD",
                       {{"Cash", CashTable(Dates({20240715, 20250115}), Doubles({0.03, 0.032}), Doubles({1, 1}))},
                        {"Swaps", SwapTable(maturities, frequency, coupons, Repeat(PropertyValue(1), 9))}});
}

// Discount factors at the nodes (fixed day, factor) of QuantLib 1.29's
// PiecewiseLogLinearDiscount on the same market, from
// calendar/curve_reference.py: constant forward rates between nodes as here,
// no holidays, unadjusted, no settlement or fixing days, Actual/365 (Fixed),
// a 6-month floating index (so a floating leg prices at D(s) - D(T)).
struct PeerNode {
    // Day number as FixedFromGregorian counts it, not a yyyymmdd date: 739266 is 15 January 2025,
    // 366 days after the valuation date 738900.
    double day;
    double factor;
};
// Annual fixed legs: every payment on a node.
const PeerNode kPeerAnnual[] = {
    {739082, 0.9852615667006106},
    {739266, 0.9689099365032174},
    {739631, 0.9351709937472619},
    {739996, 0.9003485181363873},
    {740361, 0.8659348134493289},
    {740727, 0.8323166914670893},
    {741092, 0.799394991303356},
    {741457, 0.7673519078272992},
    {741822, 0.7364226078171432},
    {742188, 0.7067409599915777},
    {742553, 0.6786345914921964},
};
// Semi-annual fixed legs on annual nodes.
const PeerNode kPeerSemiAnnual[] = {
    {739082, 0.9852615667006106},
    {739266, 0.9689099365032174},
    {739631, 0.9346235786164707},
    {739996, 0.899498377934582},
    {740361, 0.8647889380040965},
    {740727, 0.8308891121917972},
    {741092, 0.7976980663377682},
    {741457, 0.7654011962193314},
    {741822, 0.734237700026034},
    {742188, 0.7043436303794147},
    {742553, 0.6760517905750161},
};

// With annual payments each coupon date is a node, so a swap's last factor follows from the
// earlier ones alone and interpolation plays no part. The curve is checked against that formula
// first and then against the QuantLib nodes.
TEST(LiborCurveBootstrap, AnnualParSwapsFollowTheirClosedForm) {
    const std::unique_ptr<Curve> curve = Build(ParMarket("ANNUALLY"));
    ASSERT_NE(curve, nullptr);
    // Times and accruals from the dates: day / 365 from 15 January 2024.
    const auto time = [](int year) { return (FixedFromGregorian(year, 1, 15) - FixedFromGregorian(2024, 1, 15)) / 365; };
    // Starts at 2 because the deposits fix the first year. The swap of n years has the coupon at
    // index n - 2.
    for (int n = 2; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const double q = kSwapCoupons[n - 2];
        double annuity = 0;  // q sum over k < n of tau_k D(t_k)
        // For n = 2 the sum is 0.034 * 366/365 * 0.96891 = 0.033033, and (1 - 0.033033) / 1.034
        // gives 0.935171, the third node of kPeerAnnual.
        for (int k = 1; k < n; ++k) {
            annuity += q * (time(2024 + k) - time(2023 + k)) * Factor(*curve, time(2024 + k));
        }
        // Not always 1: a year that contains 29 February accrues 366/365.
        const double tauN = time(2024 + n) - time(2023 + n);
        const double dN = Factor(*curve, time(2024 + n));
        // D(T_n) = (D(s) - q sum_{k<n} tau_k D(t_k)) / (1 + q tau_n), D(s) = 1.
        EXPECT_NEAR(dN, (1 - annuity) / (1 + q * tauN), 1e-12);
        // At par: fixed leg plus redemption equals the start.
        EXPECT_LT(std::abs(annuity + q * tauN * dN + dN - 1), 1e-12);
    }
    // The deposits price to par too.
    EXPECT_NEAR(Factor(*curve, 182.0 / 365) * (1 + 0.03 * 182 / 365), 1, 1e-12);
    // A deposit repays 1 + r a, so its discounted value must be 1 at its own maturity.
    EXPECT_NEAR(Factor(*curve, 366.0 / 365) * (1 + 0.032 * 366 / 365), 1, 1e-12);
    for (const PeerNode& node : kPeerAnnual) {
        double factor = 0;
        std::string err;
        // Asks by day number rather than by time, so the curve's conversion of dates is covered as
        // well.
        ASSERT_TRUE(curve->DiscountFactorAtDate(node.day, factor, err)) << err;
        EXPECT_NEAR(factor, node.factor, 1e-10) << node.day;  // QuantLib solves to about 1e-12
    }
}

// Here half of the coupons fall between nodes: the 2-year swap pays in July 2025, between January
// 2025 and January 2026. Their factors depend on the node being solved for, so the annual formula
// does not apply and the result rests on the flat forward interpolation as well.
TEST(LiborCurveBootstrap, SemiAnnualSwapsAgreeWithQuantLib) {
    const std::unique_ptr<Curve> curve = Build(ParMarket("SEMI"));
    ASSERT_NE(curve, nullptr);
    // The first two nodes equal those of the annual market, since the deposits have no coupon
    // frequency. From 2026 on they differ: 0.93462 here against 0.93517 there, far more than the
    // tolerance.
    for (const PeerNode& node : kPeerSemiAnnual) {
        double factor = 0;
        std::string err;
        ASSERT_TRUE(curve->DiscountFactorAtDate(node.day, factor, err)) << err;
        EXPECT_NEAR(factor, node.factor, 1e-10) << node.day;
    }
}

}  // namespace
