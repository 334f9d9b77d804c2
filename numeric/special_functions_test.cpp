#include "numeric/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Reference values marked "mpmath" were computed once with mpmath 1.3.0 at 40
// significant digits (loggamma, gammainc, betainc, erf, erfc, erfi, expint,
// ei, quad) and rounded to double; those of the gamma, beta, error, Dawson
// and exponential integrals were checked again against SciPy 1.10.1
// (gammainc * gamma, betainc, erf, erfc, erfcx, dawsn, expn, expi), which
// agrees to 3e-14 relative.

void ExpectRelNear(double actual, double expected, double relTolerance) {
    EXPECT_NEAR(actual, expected, relTolerance * std::abs(expected));
}

struct XCase { double x, expected; };

TEST(LogGamma, ClosedFormsAndReferences) {
    const double pi = std::numbers::pi;
    // Closed forms: Gamma(1/2) = sqrt(pi), Gamma(1) = Gamma(2) = 1, Gamma(3) = 2,
    // Gamma(5/2) = 3 sqrt(pi)/4, Gamma(10) = 9! = 362880; mpmath for 0.1 and 100.
    const XCase cases[] = {
        {0.5, std::log(std::sqrt(pi))}, {1.0, 0.0}, {2.0, 0.0}, {3.0, std::log(2.0)},
        {2.5, std::log(0.75 * std::sqrt(pi))}, {10.0, std::log(362880.0)},
        {0.1, 2.252712651734206}, {100.0, 359.1342053695754},
    };
    for (const XCase& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(LogGamma(c.x), c.expected, 2e-10);  // the Lanczos series' accuracy
    }
}

// mpmath gammainc(a, 0, x) and gammainc(a, x, inf): both sides of the switch
// at x = a + 1. The error of exp(LogGamma(a)) (2e-10 relative) enters the
// complementary value, hence the tolerance of 1e-9 Gamma(a).
struct GammaCase { double a, x, lower, upper; };
constexpr GammaCase kGammaCases[] = {
    {0.5, 0.1, 0.6119913661117719, 1.1604624847937441},
    {0.5, 1.0, 1.493648265624854, 0.27880558528066196},
    {0.5, 1.49, 1.623037280905826, 0.1494165699996901},
    {0.5, 1.51, 1.6266811026221464, 0.14577274828336967},
    {0.5, 20.0, 1.7724538504553786, 4.5013744732773784e-10},
    {1.0, 1.99, 0.8633045745544762, 0.13669542544552385},
    {1.0, 2.01, 0.866011325331195, 0.13398867466880499},
    {2.5, 0.1, 0.0011779800815005228, 1.3281624080976364},
    {2.5, 1.0, 0.20053759629003473, 1.1288027918891024},
    {2.5, 3.49, 1.034051364849685, 0.29528902332945206},
    {2.5, 3.51, 1.0380059674965847, 0.2913344206825524},
    {2.5, 20.0, 1.3293401896597106, 1.985194263947255e-07},
    {10.0, 0.1, 9.131322921208124e-12, 362880.0},
    {10.0, 1.0, 0.04043407757955496, 362879.95956592244},
    {10.0, 10.99, 238921.32295014383, 123958.67704985617},
    {10.0, 11.01, 239708.9571439776, 123171.0428560224},
    {10.0, 20.0, 361067.26478156133, 1812.7352184386573},
};

TEST(IncompleteGamma, UnnormalisedReferences) {
    for (const GammaCase& c : kGammaCases) {
        SCOPED_TRACE(testing::Message() << "a " << c.a << " x " << c.x);
        const double gammaA = std::exp(std::lgamma(c.a));
        const double tolerance = 1e-9 * gammaA;
        EXPECT_NEAR(IncompleteGammaP(c.a, c.x), c.lower, tolerance + 1e-14 * c.lower);
        EXPECT_NEAR(IncompleteGammaQ(c.a, c.x), c.upper, tolerance + 1e-14 * c.upper);
    }
}

// The directly computed side is accurate to rounding: the series below a + 1
// for P, the continued fraction above it for Q.
TEST(IncompleteGamma, DirectBranchIsAccurateToRounding) {
    for (const GammaCase& c : kGammaCases) {
        SCOPED_TRACE(testing::Message() << "a " << c.a << " x " << c.x);
        if (c.x < c.a + 1.0) {
            ExpectRelNear(IncompleteGammaP(c.a, c.x), c.lower, 1e-14);
        } else {
            ExpectRelNear(IncompleteGammaQ(c.a, c.x), c.upper, 1e-13);
        }
    }
}

// gamma(1, x) = 1 - e^(-x) in closed form.
TEST(IncompleteGamma, ExponentialCase) {
    for (double x : {0.0, 0.3, 1.0, 2.0, 5.0, 30.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(IncompleteGammaP(1.0, x), 1.0 - std::exp(-x), 1e-12);
        EXPECT_NEAR(IncompleteGammaP(1.0, x) + IncompleteGammaQ(1.0, x), 1.0, 1e-12);
    }
}

TEST(IncompleteGamma, InvalidArguments) {
    EXPECT_EQ(IncompleteGammaP(2.0, 0.0), 0.0);
    EXPECT_TRUE(std::isnan(IncompleteGammaP(0.0, 1.0)));
    EXPECT_TRUE(std::isnan(IncompleteGammaP(2.0, -1.0)));
    EXPECT_TRUE(std::isnan(IncompleteGammaQ(-1.0, 1.0)));
    EXPECT_TRUE(std::isnan(IncompleteGammaP(std::nan(""), 1.0)));
    // a = 10^4 at x = a - 1 needs far more than 100 series terms.
    EXPECT_TRUE(std::isnan(IncompleteGammaP(1e4, 1e4 - 1)));
    double value = 0.0;
    IncompleteGammaSeries(value, 2.0, -1.0);
    EXPECT_TRUE(std::isnan(value));
}

// Closed forms: df = 2 gives tail e^(-x/2), df = 4 gives e^(-x/2)(1 + x/2).
// Published 5% critical values (e.g. Abramowitz and Stegun, table 26.8):
// 3.841459 for df = 1 and 18.30704 for df = 10, here to 16 digits (mpmath).
TEST(ChiSquare, ClosedFormsAndCriticalValues) {
    for (double x : {0.0, 0.5, 3.0, 10.0, 40.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(ChiSquareTail(x, 2.0), std::exp(-x / 2), 1e-12);
        EXPECT_NEAR(ChiSquareCdf(x, 2.0), 1.0 - std::exp(-x / 2), 1e-12);
        EXPECT_NEAR(ChiSquareTail(x, 4.0), std::exp(-x / 2) * (1 + x / 2), 1e-12);
    }
    EXPECT_NEAR(ChiSquareTail(3.841458820694124, 1.0), 0.05, 1e-10);
    EXPECT_NEAR(ChiSquareTail(18.307038053275146, 10.0), 0.05, 1e-10);
    EXPECT_NEAR(ChiSquareTail(0.0, 7.0), 1.0, 1e-12);
    // SciPy 1.10.1 chdtrc(df, x) on both sides of the switch of the gamma
    // routines at x/2 = df/2 + 1, i.e. x = df + 2; the tail is limited by
    // the 2e-10 of exp(-LogGamma) and, below the switch, by Gamma - P.
    struct Case { double x, df, tail; };
    const Case tails[] = {
        {2.99, 1, 0.0837801685033305},    {3.01, 1, 0.08275229107235632},
        {6.99, 5, 0.22138508369263962},   {7.01, 5, 0.2198976570734226},
        {11.99, 10, 0.28572632112318325}, {12.01, 10, 0.2843877949477842},
    };
    for (const Case& c : tails) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " df " << c.df);
        EXPECT_NEAR(ChiSquareTail(c.x, c.df), c.tail, 1e-9);
        EXPECT_NEAR(ChiSquareCdf(c.x, c.df), 1.0 - c.tail, 1e-9);
    }
    EXPECT_TRUE(std::isnan(ChiSquareTail(-1.0, 3.0)));
    EXPECT_TRUE(std::isnan(ChiSquareCdf(1.0, 0.0)));
}

// mpmath betainc(a, b, 0, x, regularized=True), on both sides of the switch
// at (a + 1)/(a + b + 2). For (1/2, 1/2) the closed form is (2/pi) asin(sqrt x).
TEST(IncompleteBeta, References) {
    struct Case { double a, b, x, expected; };
    const Case cases[] = {
        {0.5, 0.5, 0.05, 0.14356629312870628},   {0.5, 0.5, 0.49, 0.49363337778673005},
        {0.5, 0.5, 0.51, 0.50636662221327},      {0.5, 0.5, 0.95, 0.8564337068712936},
        {2, 5, 0.05, 0.032773828125},            {2, 5, 0.3233333333333333, 0.6287877341896364},
        {2, 5, 0.3433333333333333, 0.6682879783032167}, {2, 5, 0.95, 0.999998203125},
        {10, 3, 0.05, 5.872802734375003e-12},    {10, 3, 0.7233333333333333, 0.31275424309154976},
        {10, 3, 0.7433333333333333, 0.37030674101137984}, {10, 3, 0.95, 0.9804317380028454},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.x);
        ExpectRelNear(IncompleteBeta(c.a, c.b, c.x), c.expected, 2e-9);  // LogGamma-limited
    }
    for (double x : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(IncompleteBeta(0.5, 0.5, x), 2 / std::numbers::pi * std::asin(std::sqrt(x)), 2e-9);
    }
}

TEST(IncompleteBeta, EndsAndInvalidArguments) {
    EXPECT_EQ(IncompleteBeta(2.0, 3.0, 0.0), 0.0);
    EXPECT_EQ(IncompleteBeta(2.0, 3.0, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(IncompleteBeta(2.0, 3.0, 1.5)));
    EXPECT_TRUE(std::isnan(IncompleteBeta(2.0, 3.0, -0.1)));
    EXPECT_TRUE(std::isnan(IncompleteBeta(0.0, 3.0, 0.5)));
    EXPECT_TRUE(std::isnan(IncompleteBeta(2.0, -1.0, 0.5)));
}

// mpmath erf/erfc; the Chebyshev fit is good to 1.2e-7 relative in erfc.
TEST(ErrorFunction, References) {
    const XCase erf[] = {{0.5, 0.5204998778130465}, {1.0, 0.8427007929497149},
                         {2.0, 0.9953222650189527}, {-1.0, -0.8427007929497149}};
    for (const XCase& c : erf) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(Erf(c.x), c.expected, 1.2e-7);
    }
    const XCase erfc[] = {{3.0, 2.209049699858544e-05}, {-1.5, 1.9661051464753108}};
    for (const XCase& c : erfc) {
        SCOPED_TRACE(c.x);
        ExpectRelNear(Erfc(c.x), c.expected, 1.2e-7);
    }
    const XCase scaled[] = {{0.3, 0.7345993345676551}, {5.0, 0.11070463773306863},
                            {-1.0, 5.008980080762283}};
    for (const XCase& c : scaled) {
        SCOPED_TRACE(c.x);
        ExpectRelNear(ErfcScaled(c.x), c.expected, 1.2e-7);
    }
    const XCase xscaled[] = {{0.5, 0.30784517209646295}, {3.0, 0.5370034535441699},
                             {10.0, 0.5614099274382258}, {-0.7, -1.9170914717929217}};
    for (const XCase& c : xscaled) {
        SCOPED_TRACE(c.x);
        ExpectRelNear(XErfcScaled(c.x), c.expected, 1.2e-7);
    }
}

TEST(ErrorFunction, SymmetryAndLimits) {
    EXPECT_NEAR(Erfc(0.0), 1.0, 1e-7);
    EXPECT_NEAR(Erf(0.0), 0.0, 1e-7);
    for (double x : {0.1, 0.7, 2.0, 4.0}) {
        SCOPED_TRACE(x);
        EXPECT_DOUBLE_EQ(Erfc(-x), 2.0 - Erfc(x));
        // The scaled forms agree with the plain one where e^(x^2) is finite.
        ExpectRelNear(ErfcScaled(x), std::exp(x * x) * Erfc(x), 1e-14);
        ExpectRelNear(XErfcScaled(x), x * std::exp(x * x) * Erfc(x), 1e-14);
        ExpectRelNear(XErfcScaled(-x), -x * std::exp(x * x) * Erfc(-x), 1e-14);
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Erf(inf), 1.0);
    EXPECT_EQ(Erf(-inf), -1.0);
    EXPECT_EQ(ErfcScaled(inf), 0.0);
    EXPECT_DOUBLE_EQ(XErfcScaled(inf), 2.0 * std::exp(-1.26551223));
    EXPECT_DOUBLE_EQ(XErfcScaled(1e300), 2.0 * std::exp(-1.26551223));
    EXPECT_TRUE(std::isnan(Erf(std::nan(""))));
}

// mpmath: F(x) = sqrt(pi)/2 e^(-x^2) erfi(x). The sampled series (step 0.4,
// six terms) is good to about 1e-7 absolute: evaluated in 30-digit arithmetic
// it gives 0.19475098386 at x = 0.2 (5e-8 low) and 0.05025386461 at x = 10.
TEST(DawsonIntegral, References) {
    const XCase cases[] = {
        {0.1, 0.09933599239785286},  {0.199999, 0.19475011126806224}, {0.2, 0.19475103336802807},
        {0.5, 0.4244363835020223},   {1.0, 0.5380795069127684},       {3.0, 0.1782710306105583},
        {-2.0, -0.30134038892379195}, {10.0, 0.05025384718759853},   {1e9, 5e-10},
    };
    for (const XCase& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(DawsonIntegral(c.x), c.expected, 1e-7);
    }
}

TEST(DawsonIntegral, OddAndContinuous) {
    for (double x : {0.05, 0.2, 0.7, 1.3, 5.0, 2e8}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(DawsonIntegral(-x), -DawsonIntegral(x));
    }
    EXPECT_EQ(DawsonIntegral(0.0), 0.0);
    // Both sides of the switch at 0.2, and of the far asymptotic form at 1e8.
    EXPECT_NEAR(DawsonIntegral(0.2 - 1e-9), DawsonIntegral(0.2 + 1e-9), 1e-7);
    ExpectRelNear(DawsonIntegral(1e8 * (1 - 1e-15)), DawsonIntegral(1e8 * (1 + 1e-15)), 1e-6);
    EXPECT_EQ(DawsonIntegral(std::numeric_limits<double>::infinity()), 0.0);
}

// mpmath expint(n, x) and exp(x) expint(n, x); rows on both sides of the
// switch at x = 1, including the series branch with i = n - 1 (the digamma
// term) for n = 2 and 5.
struct EnCase { int n; double x, value, scaled; };
constexpr EnCase kEnCases[] = {
    {0, 1e-3, 999.000499833375, 1000.0},          {0, 1.5, 0.14875344009895322, 0.6666666666666666},
    {1, 1e-3, 6.331539364136149, 6.337874070325488}, {1, 0.5, 0.5597735947761608, 0.9229106324837305},
    {1, 1.0, 0.21938393439552029, 0.5963473623231941}, {1, 1.5, 0.10001958240663265, 0.448256669291583},
    {1, 10.0, 4.156968929685325e-06, 0.09156333393978808},
    {2, 1e-3, 0.9926689604692388, 0.9936621259296745}, {2, 0.5, 0.326643862324553, 0.5385446837581348},
    {2, 1.0, 0.14849550677592205, 0.4036526376768059}, {2, 1.5, 0.07310078653848084, 0.32761499606262556},
    {2, 10.0, 3.830240465631609e-06, 0.08436666060211918},
    {5, 1e-3, 0.24966691650035058, 0.24991670829193074}, {5, 0.5, 0.13097731169586485, 0.21594507977209304},
    {5, 1.0, 0.0704542374617204, 0.1915144734301331}, {5, 10.0, 3.0897289142536863e-06, 0.06805580824503411},
};

TEST(ExpIntEn, References) {
    for (const EnCase& c : kEnCases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " x " << c.x);
        ExpectRelNear(ExpIntEn(c.n, c.x), c.value, 1e-13);
        ExpectRelNear(ExpIntEnScaled(c.n, c.x), c.scaled, 1e-13);
    }
}

TEST(ExpIntEn, SpecialArguments) {
    EXPECT_EQ(ExpIntEn(2, 0.0), 1.0);       // 1/(n - 1)
    EXPECT_EQ(ExpIntEn(5, 0.0), 0.25);
    EXPECT_EQ(ExpIntEnScaled(2, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(ExpIntEn(0, 2.0), std::exp(-2.0) / 2.0);
    EXPECT_EQ(ExpIntEnScaled(0, 2.0), 0.5);
    EXPECT_TRUE(std::isnan(ExpIntEn(1, 0.0)));
    EXPECT_TRUE(std::isnan(ExpIntEn(0, 0.0)));
    EXPECT_TRUE(std::isnan(ExpIntEn(-1, 1.0)));
    EXPECT_TRUE(std::isnan(ExpIntEn(2, -1.0)));
    EXPECT_TRUE(std::isnan(ExpIntEnScaled(1, 0.0)));
}

// mpmath ei(x) and exp(-x) ei(x): below the smallest normal number, the
// series up to -ln(eps) = 36.04, and the asymptotic series beyond.
TEST(ExpIntEi, References) {
    struct Case { double x, value, scaled; };
    const Case cases[] = {
        {1e-300, -690.1983122333122, -690.1983122333122},
        {1e-10, -22.448635264938925, -22.44863526269406},
        {1.0, 1.8951178163559368, 0.697174883235066},
        {10.0, 2492.2289762418777, 0.11314702047341078},
        {36.0, 123285207991209.77, 0.0285962854566938},
        {37.0, 325798899867226.4, 0.027800575289820648},
        {50.0, 1.058563689713169e+20, 0.020417045555943987},
        {700.0, 1.4509787360525608e+301, 0.0014306181009351635},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ExpectRelNear(ExpIntEi(c.x), c.value, 1e-13);
        ExpectRelNear(ExpIntEiScaled(c.x), c.scaled, 1e-13);
    }
    EXPECT_TRUE(std::isnan(ExpIntEi(0.0)));
    EXPECT_TRUE(std::isnan(ExpIntEi(-1.0)));
    EXPECT_TRUE(std::isnan(ExpIntEiScaled(0.0)));
}

// I_k(0) = 2 (2k)!! / (2k + 1)!!: 2, 4/3, 16/15, 32/35, 256/315, 512/693.
const std::vector<double> kIfuncAtZero = {2.0, 4.0 / 3, 16.0 / 15, 32.0 / 35, 256.0 / 315, 512.0 / 693};
// mpmath quad of (1 - t^2)^k e^(x t) over [-1, 1].
const std::vector<double> kIfuncAtHalf = {2.0843812219749895, 1.366965667502177,  1.0858470630951667,
                                          0.9270565087889889, 0.8219781455384931, 0.7459504186189044};
const std::vector<double> kIfuncAtFive = {29.681284231115505, 9.499089025476815,  4.93844822172809,
                                          3.1929875983840343, 2.3295283653376964, 1.831258199613203};

TEST(Ifunc, DownwardRecurrenceAgainstReferences) {
    struct Case { double x; const std::vector<double>* expected; };
    const Case cases[] = {{0.0, &kIfuncAtZero}, {0.5, &kIfuncAtHalf}, {5.0, &kIfuncAtFive},
                          {-5.0, &kIfuncAtFive}};  // I_n is even in x
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        std::vector<double> values;
        std::string message;
        ASSERT_TRUE(ifunc(5, c.x, values, message)) << message;
        ASSERT_EQ(values.size(), 6u);
        // rfunc_cf stops when its factors are within 1e-9 of 1.
        for (std::size_t k = 0; k < values.size(); ++k) ExpectRelNear(values[k], (*c.expected)[k], 1e-9);
    }
}

TEST(Ifunc, OtherRoutesAgree) {
    for (double x : {0.5, 5.0}) {
        SCOPED_TRACE(x);
        const std::vector<double>& expected = x == 0.5 ? kIfuncAtHalf : kIfuncAtFive;
        std::vector<double> up;
        std::string message;
        ASSERT_TRUE(ifunc_recu(5, x, up, message)) << message;
        // The upward recurrence cancels (I_(k-2) against I_(k-1)) and loses
        // more digits the smaller x is: compare up to I_2 at x = 0.5.
        const std::size_t kept = x < 1 ? 3 : up.size();
        for (std::size_t k = 0; k < kept; ++k) ExpectRelNear(up[k], expected[k], 1e-12);
        for (int n = 0; n <= 5; ++n) {
            double value = 0.0;
            ASSERT_TRUE(ifunc_int(n, x, value, message)) << message;
            ExpectRelNear(value, expected[n], 1e-10);
        }
    }
    std::vector<double> one;
    std::string message;
    ASSERT_TRUE(ifunc(0, 3.0, one, message)) << message;
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0], 2.0 * std::sinh(3.0) / 3.0);
}

// Near 0 the closed form of I_1 cancels; the series keeps full accuracy.
// I_1(x) = 4/3 + 2x^2/15 + x^4/210 + x^6/11340 + x^8/997920 + ... (term-wise
// integration of e^(x t) = sum (x t)^(2m)/(2m)! against 1 - t^2).
// Beyond 0.1 the closed form is used; its cancellation costs about
// 1e-16 / x^2 there.
TEST(Ifunc, FirstOrderNearZero) {
    struct Case { double x, relTolerance; };
    const Case cases[] = {{1e-8, 1e-15}, {1e-4, 1e-15}, {0.05, 1e-15}, {0.0999, 1e-15}, {0.1001, 1e-13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const double x2 = c.x * c.x;
        ExpectRelNear(ifunc1(c.x),
                      4.0 / 3 + 2 * x2 / 15 + x2 * x2 / 210 + x2 * x2 * x2 / 11340 + x2 * x2 * x2 * x2 / 997920,
                      c.relTolerance);
    }
    std::vector<double> values;
    std::string message;
    ASSERT_TRUE(ifunc_recu(2, 0.0, values, message)) << message;
    EXPECT_EQ(values[0], 2.0);
    EXPECT_EQ(values[1], 4.0 / 3);
    EXPECT_TRUE(std::isnan(values[2]));  // the upward recurrence divides by x^2
}

// Laplace's method: relative error of order 1/n; mpmath quad gives
// I_20(10) = 1.2100007376369293.
TEST(Ifunc, SaddlePointApproximation) {
    double value = 0.0;
    std::string message;
    ASSERT_TRUE(ifunc_asym(20, 10.0, value, message)) << message;
    ExpectRelNear(value, 1.2100007376369293, 0.05);
    EXPECT_FALSE(ifunc_asym(0, 1.0, value, message));
    EXPECT_EQ(message, "Err: n must be positive in ifunc_asym");
}

TEST(Ifunc, Failures) {
    std::vector<double> values;
    double value = 0.0;
    std::string message;
    EXPECT_FALSE(ifunc(-1, 1.0, values, message));
    EXPECT_EQ(message, "n < 0 in ifunc");
    EXPECT_FALSE(ifunc_recu(-1, 1.0, values, message));
    EXPECT_EQ(message, "nmax < 0 in ifunc_recu");
    EXPECT_FALSE(ifunc_recd(-1, 1.0, values, message));
    EXPECT_EQ(message, "nmax < 0 in ifunc_recd");
    EXPECT_FALSE(rfunc_cf(-1, 1.0, value, message));
    EXPECT_EQ(message, "n < 0 in rfunc_cf");
    EXPECT_FALSE(ifunc_int(-1, 1.0, value, message));
    EXPECT_EQ(message, "n<0 in ifunc_int");
    EXPECT_FALSE(ifunc_asym(-1, 1.0, value, message));
    EXPECT_EQ(message, "n<0 in ifunc_asym");
    // 20 iterations do not settle the fraction for large x.
    EXPECT_FALSE(ifunc(5, 100.0, values, message));
    EXPECT_EQ(message, "MAXITS exceeded in rfunc_cf");
    EXPECT_FALSE(ifunc(200000, 1.0, values, message));
    EXPECT_EQ(message, "Err: nmax above 100000 in ifunc_recd");
}

TEST(InvertExpRatio, RoundTripAcrossTheBranches) {
    for (double y : {1e-3, 0.05, 0.5, 0.899, 0.9, 0.95, 0.999, 1.001, 1.05, 1.1, 1.101, 2.0, 3.0, 10.0}) {
        SCOPED_TRACE(y);
        const double m = InvertExpRatio(y);
        const double g = -std::expm1(-m) / m;  // (1 - e^(-m))/m
        EXPECT_NEAR(g, y, 1e-10 * y);
    }
}

TEST(InvertExpRatio, SpecialValuesAndStarts) {
    EXPECT_EQ(InvertExpRatio(1.0), 0.0);
    EXPECT_EQ(InvertExpRatio(0.0), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(InvertExpRatio(-0.5)));
    EXPECT_TRUE(std::isnan(InvertExpRatio(std::nan(""))));
    EXPECT_EQ(InvertExpRatioSeries(0.95, 0, 7), 2.0 * (1 - 0.95));
    EXPECT_EQ(InvertExpRatioBelow(0.5, 0), 2.0);                 // 1/y
    EXPECT_EQ(InvertExpRatioAbove(1.5, 0), 2.0 * (1 - 1.5));     // 2 (1 - y)
    // S(m) with one term after the 1 is 1 - m/3; one iteration from m = c:
    // c / (1 - c/3) with c = 2 (1 - 0.95), about 0.1.
    const double c = 2.0 * (1 - 0.95);
    EXPECT_DOUBLE_EQ(InvertExpRatioSeries(0.95, 1, 1), c / (1 - c / 3));
}

}  // namespace
