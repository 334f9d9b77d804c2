/*
 * Checks both kernel-regression methods through the registry, from extra-info strings to interval
 * probabilities of the finished curve. The reference tables hold the smoothed values for two
 * degrees and two model types, and SingleYears supplies the matching input rows. Further tests
 * cover negative smoothed values, refused builds and their messages, the age where smoothing
 * starts, and input given as survival fractions or rates. Method creates the object, and the
 * elements take effect when a build reads them.
 */
#include "migration/kernel_regression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "migration/migration_queries.h"
#include "migration/migration_testing.h"

namespace {

using migration_testing::AgeObject;
using migration_testing::IntervalProb;
using migration_testing::kInf;
using migration_testing::Rows;
using migration_testing::Store;

// p(x) = 0.02 + 0.01 exp(-((x - 22) / 6)^2) + 0.0002 x, a labour peak on a
// rising level.
double Probability(double x) { return 0.02 + 0.01 * std::exp(-((x - 22) / 6) * ((x - 22) / 6)) + 0.0002 * x; }

// Single years 0 .. last - 1 of probability(x).
MigrationProbData SingleYears(int last, double (*probability)(double) = Probability) {
    // A last of 91 ends with the row [90, 91), the one that starts at the default MaxAge. A last
    // of 101 adds ten rows above it, which the methods have to leave out.
    std::vector<double> x, xend, q;
    for (int a = 0; a < last; ++a) {
        x.push_back(a);
        xend.push_back(a + 1.0);
        q.push_back(probability(a));
    }
    return Rows(x, xend, q);
}

// The smoothed values at 0 .. 90 of p at 0 .. 90, from R 4.2.2: the local
// polynomial fit of degree d under the Gaussian kernel of bandwidth 3,
//   p <- function(x) 0.02 + 0.01 * exp(-((x - 22) / 6)^2) + 0.0002 * x; x <- 0:90
//   fit <- function(y, d) sapply(x, function(a)
//     coef(lm(y ~ poly(x - a, d, raw = TRUE), weights = dnorm((x - a) / 3)))[1])
// fit(p(x), d), and for the logarithms exp(fit(log(p(x)), d)).
constexpr double kDegree1Probs[] = {
    0.019996159962112726, 0.020196882860760389, 0.020399111486499241, 0.020604210035254845, 0.020814465421740751,
    0.02103355105296912, 0.021267130413972046, 0.021523573883509173, 0.021814666339692576, 0.02215602702393011,
    0.02256682596404121, 0.023068381150365622, 0.023681389537093818, 0.024421829094809139, 0.025295939591861404,
    0.02629512728174984, 0.027392033028501812, 0.028539159632657379, 0.029671199775366381, 0.030711494341627881,
    0.031582010976999038, 0.032215154164877906, 0.032564965809277459, 0.03261515416487748, 0.032382010977013334,
    0.031911494341909902, 0.031271199778620383, 0.030539159660762105, 0.029792033222798754, 0.029095128387490996,
    0.028495944847115366, 0.028021850128630493, 0.027681460812670193, 0.027468586412666519, 0.027367330003544757,
    0.027357086549614756, 0.027416583940512336, 0.027526588434547947, 0.027671297914488465, 0.027838696763500877,
    0.028020238926772155, 0.028210200356113171, 0.028404954025163645, 0.028602318548054669, 0.028801045656434262,
    0.029000454440413041, 0.029200190318013883, 0.029400076806480855, 0.029600029869699691, 0.029800011193834061,
    0.030000004042424266, 0.030200001406759758, 0.03040000047175118, 0.030600000152447768, 0.030800000047472728,
    0.031000000014245663, 0.031200000004119419, 0.031400000001147906, 0.031600000000308236, 0.031800000000079751,
    0.032000000000019888, 0.032200000000004787, 0.032400000000001115, 0.032600000000000261, 0.032800000000000051,
    0.033000000000000022, 0.033200000000000014, 0.033399999999999985, 0.033599999999999991, 0.033799999999999997,
    0.033999999999999989, 0.034200000000000015, 0.034400000000000007, 0.034600000000000006, 0.034800000000000005,
    0.034999999999999996, 0.035199999999999995, 0.035399999999999994, 0.035600000000000007, 0.035800000000000005,
    0.035999999999999997, 0.036199999999999996, 0.036399999999999988, 0.036600000000000008, 0.036800000000000013,
    0.036999999999999991, 0.037200000000000004, 0.037400000000000003, 0.037600000000000008, 0.0378,
    0.037999999999999999};
constexpr double kDegree3Probs[] = {
    0.019997915136849512, 0.020204188031678349, 0.020407684746527141, 0.020607553321605625, 0.02080334799111765,
    0.020995697779368286, 0.021187343561741064, 0.021384554342173449, 0.021598795183995802, 0.021848320529896041,
    0.022159161766387554, 0.022564816026921567, 0.023103817419361482, 0.023814375128084739, 0.024725784796836462,
    0.025847606080415093, 0.02715913271461249, 0.02860260402398614, 0.030083441411738462, 0.031479438120291282,
    0.032658469323194245, 0.033501536932170985, 0.033925793444206175, 0.033901536932087674, 0.033458469325602432,
    0.032679438157677737, 0.031683441738897082, 0.030602606076327071, 0.029559142488198822, 0.028647641816350242,
    0.027925883369687786, 0.027414566752420332, 0.02710401242177559, 0.026964591827539037, 0.026957591667651319,
    0.027044084759211703, 0.027190641434669212, 0.02737186923676712, 0.027570512590921435, 0.027776113108950073,
    0.027983134227689877, 0.028189169992274901, 0.028393547535126358, 0.028596393369692729, 0.028798095872542551,
    0.028999046236170153, 0.0291995453514113, 0.029399793286261376, 0.029599910206520055, 0.029799962687219773,
    0.029999985152824447, 0.030199994338226111, 0.030399997929536429, 0.030599999273520469, 0.030799999755310319,
    0.030999999920857502, 0.031199999975410665, 0.031399999992659119, 0.031599999997893695, 0.031799999999419022,
    0.031999999999845929, 0.032199999999960711, 0.032399999999990374, 0.032599999999997742, 0.032799999999999482,
    0.032999999999999897, 0.033199999999999986, 0.033399999999999985, 0.033599999999999991, 0.033799999999999997,
    0.033999999999999989, 0.034200000000000015, 0.034400000000000007, 0.034600000000000006, 0.034800000000000005,
    0.034999999999999996, 0.035199999999999995, 0.035399999999999994, 0.035600000000000007, 0.035800000000000005,
    0.035999999999999997, 0.036199999999999996, 0.036399999999999988, 0.036600000000000008, 0.036800000000000006,
    0.036999999999999991, 0.037199999999999997, 0.037400000000000003, 0.037600000000000008, 0.0378,
    0.037999999999999999};
// These differ from the plain fits even where p is straight, since the logarithm of a line is
// curved: at 90 the value is 0.0380025 instead of 0.038.
constexpr double kDegree1Logs[] = {
    0.020000862953529805, 0.020197697924830352, 0.02039685755170955, 0.020599485560487282, 0.020807594830445655,
    0.021024500154706152, 0.021255373050180985, 0.021507893563437464, 0.021792892607198744, 0.022124749428851058,
    0.022521206502064697, 0.023002282380965629, 0.023588092831605987, 0.024295544674765066, 0.025134028926327028,
    0.026100484761547839, 0.027174593540750414, 0.028315354858570941, 0.02946070594502101, 0.030531815852961452,
    0.031442824760992728, 0.032115013454017793, 0.032492228989859026, 0.032553006786739655, 0.032315300029889672,
    0.03183217577119838, 0.031180111162020137, 0.030443911100445493, 0.029702691709554523, 0.029020019329811721,
    0.028439236081353059, 0.027983320024707804, 0.027657809167767989, 0.027455256092661067, 0.027360008719907871,
    0.027352522838561016, 0.027412761727513672, 0.027522508613056933, 0.027666625966566518, 0.027833445240246613,
    0.028014551350631939, 0.028204234813018522, 0.028398836489362318, 0.028596134308872156, 0.028794846450150343,
    0.028994269050669628, 0.029194033570570186, 0.029393955748660834, 0.029593947512166225, 0.029793968578843824,
    0.029994001306460571, 0.030194038293343755, 0.030394076565379173, 0.030594114979855067, 0.030794153119293462,
    0.030994190841276338, 0.031194228103291036, 0.03139426489752592, 0.031594301227630746, 0.031794337100785448,
    0.031994372525108339, 0.032194407508847118, 0.03239444206013968, 0.032594476186949717, 0.032794509897053015,
    0.032994543198038247, 0.033194576097311121, 0.033394608602099925, 0.033594640719460306, 0.033794672456280636,
    0.03399470381928759, 0.03419473481505441, 0.034394765450034205, 0.034594795730746856, 0.034794825664819118,
    0.03499485526611093, 0.035194884576746341, 0.035394913748830741, 0.03559494330326949, 0.035794974818843209,
    0.035995012438199546, 0.03619506546947384, 0.036395151709610885, 0.0365953001303152, 0.036795551386705809,
    0.036995956053063862, 0.037196572232610151, 0.037397464125613615, 0.037598701551575693, 0.037800359339403615,
    0.038002515757165227};
// The cubic takes up most of the curvature of the logarithm, so the value at 90 is off by about
// 2e-10, against 2.5e-6 for degree 1.
constexpr double kDegree3Logs[] = {
    0.019998199977960835, 0.020203651222679385, 0.020406611992016641, 0.020606347423672709, 0.020802588292300962,
    0.020996206647810305, 0.02119022723137752, 0.021391145829463859, 0.021610386547408787, 0.021865570103350756,
    0.022181154737750914, 0.022587978389180089, 0.023121205224807245, 0.023816150022202883, 0.024701644868172685,
    0.025791192087745652, 0.027072968968820062, 0.028500747904229427, 0.029989010987053071, 0.031416397181544049,
    0.032640762608811456, 0.033525466032167772, 0.033970775030269545, 0.033939707541557812, 0.033467948565403097,
    0.032653696106743867, 0.031631990261239376, 0.030543888748920677, 0.029510776237325554, 0.028619478052926035,
    0.027918431611915592, 0.027421832487823469, 0.027117951394683166, 0.026978640076914123, 0.026968164891780527,
    0.027050323894284994, 0.027193323020237522, 0.027372311896539079, 0.02756988876775894, 0.027775192861650529,
    0.027982304358910151, 0.02818855916650518, 0.028393151451309349, 0.028596159822467354, 0.028797968845980581,
    0.028998982338902884, 0.029199516022764532, 0.029399781658123209, 0.029599907108839772, 0.029799963466403769,
    0.029999987585656467, 0.030199997419609971, 0.030400001228234247, 0.030600002613864721, 0.030800003069635012,
    0.031000003184907147, 0.03120000318154446, 0.031400003139287223, 0.031600003085511544, 0.031800003029188569,
    0.032000002973111709, 0.032200002918092961, 0.032400002864336912, 0.032600002811870823, 0.032800002760672999,
    0.033000002710709679, 0.033200002661944839, 0.033400002614343151, 0.033600002567870074, 0.033800002522492233,
    0.034000002478177659, 0.034200002434894669, 0.034400002392610055, 0.034600002351277477, 0.034800002310792263,
    0.035000002270836994, 0.035200002230456828, 0.035400002187141767, 0.035600002135398844, 0.035800002065447416,
    0.036000001963300943, 0.036200001812973538, 0.036400001600035765, 0.036600001315277582, 0.036800000958509646,
    0.037000000543680613, 0.037200000106333314, 0.03739999971363149, 0.037599999476614042, 0.037799999564135413,
    0.038000000217935967};

// A malformed element is not reported here. The build reads the elements and fails, which is why
// the tests look for those messages after BuildFromMP.
std::unique_ptr<MigrationBuildMethod> Method(const char* name, const std::vector<std::string>& elements) {
    std::vector<PropertyValue> extraInfo;
    for (const std::string& e : elements) extraInfo.push_back(PropertyValue(e));
    return CreateMigrationBuildMethod(name, extraInfo);
}

// Rows 0 .. 100 given, rows 0 .. 90 smoothed: each method's one-year
// probabilities are R's smoothed values, and the curve's last node is 91
// (a curve built from R's values alone matches beyond it).
TEST(KernelRegressionMigration, SmoothsAsRDoes) {
    // expected points to 91 values, indexed by age from 0 to 90.
    struct Case { const char* degree; const char* modelType; const double* expected; };
    const Case cases[] = {{"DEGREE=1", "MODELTYPE=0", kDegree1Probs}, {"DEGREE=3", "MODELTYPE=0", kDegree3Probs},
                          {"DEGREE=1", "MODELTYPE=1", kDegree1Logs}, {"DEGREE=3", "MODELTYPE=1", kDegree3Logs}};
    // Both methods share one set of references: for single-year rows, the one-year probabilities
    // read back from the built curve equal the input, so smoothing starts from the same numbers
    // either way.
    for (const char* name : {"KERNEL_REGRESSION", "OLD_KERNEL_REGRESSION"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.degree + " " + c.modelType);
            // The bandwidth must stay the 3 used for the tables; the default would choose one from
            // a selector and no reference would match.
            const auto m = Method(name, {"BANDWIDTH=3", c.degree, c.modelType});
            std::string err;
            // The tables were fitted to ages 0 to 90 alone. If the rows from 91 to 100 entered the
            // fit, the logarithm values near 90 would change by more than the tolerance below.
            ASSERT_TRUE(m->BuildFromMP(SingleYears(101), 0.0, err)) << err;
            std::vector<double> x, xend, q;
            for (int a = 0; a <= 90; ++a) {
                EXPECT_NEAR(IntervalProb(*m, a, a + 1), c.expected[a], 1e-10) << a;
                x.push_back(a);
                xend.push_back(a + 1.0);
                q.push_back(c.expected[a]);
            }
            // A plain curve from the reference values shows what must follow age 91. Agreement
            // there means that no input row above MaxAge reached the inner curve.
            HybridIntensityMigrationBuildMethod fromR;
            ASSERT_TRUE(fromR.BuildFromMP(Rows(x, xend, q), 0.0, err)) << err;
            // The ages are the last node itself, a point between whole years and one far beyond
            // the data. The tolerance is wider than for single years because the differences of 91
            // years gather in one product.
            for (double age : {91.0, 95.5, 120.0}) {
                EXPECT_NEAR(IntervalProb(*m, 0, age), IntervalProb(fromR, 0, age), 1e-9) << age;
            }
        }
    }
}

// From zero probabilities at 70 and above a local cubic of bandwidth 3
// undershoots (R: 11 values below 0, at 74 .. 83 and 90); they become 0, so
// no probability is negative and S never rises.
double ZeroFrom70(double x) { return x < 70 ? Probability(x) : 0.0; }

TEST(KernelRegressionMigration, NegativeSmoothedValuesBecomeZero) {
    for (const char* name : {"KERNEL_REGRESSION", "OLD_KERNEL_REGRESSION"}) {
        SCOPED_TRACE(name);
        // MODELTYPE stays at its default of 0, as the logarithm would refuse the zero
        // probabilities before any smoothing.
        const auto m = Method(name, {"DEGREE=3", "BANDWIDTH=3"});
        std::string err;
        // The 91 rows reach exactly to MaxAge, so the zeros cover the ages 70 to 90 and the fit at
        // 90 has neighbours on one side only.
        ASSERT_TRUE(m->BuildFromMP(SingleYears(91, ZeroFrom70), 0.0, err)) << err;
        int zeros = 0;
        double previous = 1.0;
        // Steps of a tenth of a year up to age 100 also look inside each year and beyond the last
        // node, where yearly probabilities alone would not show a rise of S.
        for (int k = 1; k <= 1000; ++k) {
            double s = 0.0, ssf = 0.0;
            ASSERT_TRUE(m->SF(k / 10.0, s, ssf, err)) << err;
            EXPECT_LE(s, previous) << k / 10.0;
            previous = s;
        }
        for (int a = 70; a <= 90; ++a) {
            const double q = IntervalProb(*m, a, a + 1);
            EXPECT_GE(q, 0.0) << a;
            // The probability comes back from the curve by arithmetic on S, so a tiny bound stands
            // in for an exact comparison with 0.
            if (q < 1e-15) ++zeros;
        }
        // Ten ages from 74 to 83 and the age 90 make 11. Another count would mean that the fit
        // changed or that values above 0 were cut as well.
        EXPECT_EQ(zeros, 11);
    }
}

// A local cubic of bandwidth 2 overshoots a jump from 0.05 to 0.98 at age 50.
double JumpAt50(double x) { return x < 50 ? 0.05 : 0.98; }

TEST(KernelRegressionMigration, BuildCases) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::string> elements;
        MigrationProbData data;
        double openLifeExp;
        // The exact text expected in err, or nullptr when the build has to succeed.
        const char* message;
    };
    // The finite rows end with [89, 90), so the open row added below starts at 90. That equals the
    // default MaxAge, and the row is therefore kept and reaches the inner curve.
    MigrationProbData open = SingleYears(90);
    open.x.push_back(90);
    open.xend.push_back(kInf);
    open.use.push_back(1.0);
    open.value.push_back(1.0);
    // n is stored apart from the vectors and the code loops up to it, so it has to grow with each
    // row that is pushed.
    ++open.n;
    // Here the open row starts at 101, above MaxAge. The row filter drops it before the curve is
    // built, so the same kind of row does no harm.
    MigrationProbData openAbove = SingleYears(101);
    openAbove.x.push_back(101);
    openAbove.xend.push_back(kInf);
    openAbove.use.push_back(1.0);
    openAbove.value.push_back(1.0);
    ++openAbove.n;
    // The life expectancy of 10 in the open-row cases shows that the argument is not used: the
    // inner curve still gets 0 and refuses the row. The old method replaces that message with its
    // class name. Zero probabilities are reported at 70 because ages are tried in rising order.
    // KERNEL=gaussian fails since values, unlike keys, depend on case. MAXAGE=2000 is given to the
    // old method, as the limit of 1000 belongs to SmoothCurve.
    const Case cases[] = {
        {"MODELTYPE=2", "KERNEL_REGRESSION", {"MODELTYPE=2"}, SingleYears(91), 0.0, "Unknown modeltype: 2"},
        {"MODELTYPE not a number", "OLD_KERNEL_REGRESSION", {"MODELTYPE=log"}, SingleYears(91), 0.0,
         "Problem parsing value of ModelType extra info element :log"},
        {"DEGREE=-1", "KERNEL_REGRESSION", {"DEGREE=-1"}, SingleYears(91), 0.0,
         "Local polynomial degree less than zero: -1"},
        {"MAXAGE=-1", "KERNEL_REGRESSION", {"MAXAGE=-1"}, SingleYears(91), 0.0, "MaxAge < 0"},
        {"BANDWIDTH=0", "OLD_KERNEL_REGRESSION", {"BANDWIDTH=0"}, SingleYears(91), 0.0, "Negative bandwidth"},
        {"KERNEL=gaussian", "KERNEL_REGRESSION", {"KERNEL=gaussian"}, SingleYears(91), 0.0,
         "Unknown Kernel: gaussian"},
        {"DEGREE alone", "KERNEL_REGRESSION", {"DEGREE"}, SingleYears(91), 0.0,
         "Problem parsing extra info element:DEGREE"},
        {"FOO=1", "OLD_KERNEL_REGRESSION", {"FOO=1"}, SingleYears(91), 0.0,
         "Unknown parameter in extra info element FOO=1"},
        {"logarithm of 0", "KERNEL_REGRESSION", {"MODELTYPE=1"}, SingleYears(91, ZeroFrom70), 0.0,
         "MODELTYPE=1 needs positive probabilities; age 70"},
        {"logarithm of 0 on the curve", "OLD_KERNEL_REGRESSION", {"MODELTYPE=1"}, SingleYears(91, ZeroFrom70), 0.0,
         "MODELTYPE=1 needs positive probabilities; age 70"},
        {"smoothed to 1 or more", "KERNEL_REGRESSION", {"DEGREE=3", "BANDWIDTH=2"}, SingleYears(91, JumpAt50), 0.0,
         "Migration probability 1.01433 at age 53 is outside [0, 1) in KERNEL_REGRESSION"},
        {"open row", "KERNEL_REGRESSION", {}, open, 10.0, "Zero person-years lived in open interval"},
        {"open row, old", "OLD_KERNEL_REGRESSION", {}, open, 10.0, "LPolyMigrationBuildMethod: preprocessing failed."},
        {"open row above MaxAge", "KERNEL_REGRESSION", {}, openAbove, 10.0, nullptr},
        {"MAXAGE beyond the curve", "OLD_KERNEL_REGRESSION", {"MAXAGE=2000"}, SingleYears(91), 0.0,
         "Err: MaxAge 2000 of OLD_KERNEL_REGRESSION is above 1000, the highest age of a curve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new object, so IsBuilt can be true afterwards only through this one
        // build.
        const auto m = Method(c.name, c.elements);
        std::string err;
        // Compares the result with whether a message is expected, so an unexpected success fails
        // the test just as an unexpected failure does.
        EXPECT_EQ(m->BuildFromMP(c.data, c.openLifeExp, err), c.message == nullptr) << err;
        if (c.message) {
            EXPECT_EQ(err, c.message);
            // A refused first build must leave the object unbuilt, without a half-made curve that
            // could answer queries.
            EXPECT_FALSE(m->IsBuilt());
        }
    }
}

// MINAGE keeps the curve's own probabilities below min(MinAge, 60); MODELTYPE
// 1.5 is 1.
TEST(KernelRegressionMigration, MinAgeAndModelType) {
    struct Case { const char* minAge; int firstSmoothed; };
    // A MINAGE of 75 starts at min(75, 60) = 60, while 15 and 0 are below the cap and count as
    // they are.
    const Case cases[] = {{"MINAGE=15", 15}, {"MINAGE=75", 60}, {"MINAGE=0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minAge);
        const auto m = Method("OLD_KERNEL_REGRESSION", {"BANDWIDTH=3", c.minAge});
        std::string err;
        ASSERT_TRUE(m->BuildFromMP(SingleYears(101), 0.0, err)) << err;
        for (int a = 0; a <= 90; ++a) {
            // The fit still uses all ages from 0 to 90, including those below the start. That is
            // why the values of the full table hold from firstSmoothed on, next to unsmoothed ones
            // just below it.
            const double expected = a < c.firstSmoothed ? Probability(a) : kDegree1Probs[a];
            EXPECT_NEAR(IntervalProb(*m, a, a + 1), expected, 1e-10) << a;
        }
    }
    // At age 30 the logarithm table has 0.028439 and the plain one 0.028496. The gap of about 6e-5
    // is far above the tolerance, so the check tells model type 1 from 0.
    const auto half = Method("KERNEL_REGRESSION", {"BANDWIDTH=3", "MODELTYPE=1.5"});
    std::string err;
    ASSERT_TRUE(half->BuildFromMP(SingleYears(101), 0.0, err)) << err;
    EXPECT_NEAR(IntervalProb(*half, 30, 31), kDegree1Logs[30], 1e-10);
}

// Survival fractions 0.9 and 0.81 at 1 and 2 and an open end are the rows
// [0, 1) and [1, 2) of probability 0.1 each, which a local line keeps.
TEST(KernelRegressionMigration, BuildFromSurvivalFractions) {
    for (const char* name : {"KERNEL_REGRESSION", "OLD_KERNEL_REGRESSION"}) {
        SCOPED_TRACE(name);
        // MAXAGE=1 keeps the old method to the ages 0 and 1. It then needs S at 0, 1 and 2, just
        // the span that the two finite rows cover.
        const auto m = Method(name, {"BANDWIDTH=1", "MAXAGE=1"});
        std::string err;
        // The rows come from (1 - 0.9) / 1 = 0.1 and (0.9 - 0.81) / 0.9 = 0.1. The 5.0
        // person-years have no effect, since BuildFromSF ignores that argument and the open end is
        // dropped.
        ASSERT_TRUE(m->BuildFromSF({1, 2, kInf}, {0.9, 0.81, 0.0}, 5.0, err)) << err;
        EXPECT_NEAR(IntervalProb(*m, 0, 1), 0.1, 1e-12);
        EXPECT_NEAR(IntervalProb(*m, 1, 2), 0.1, 1e-12);
    }
}

// Rates: the curve from them, then smoothed (its one-year probabilities are
// not exactly those the rates stand for, the intensity not being constant in
// each year: 1.3e-6 off at 30). A curve whose S reaches 0 (rates of 200 a
// year) leaves no probability to smooth. Overlapping rows cannot make the
// inner curve: the build fails under the class's name.
TEST(KernelRegressionMigration, RatesAndGroupedProbabilities) {
    struct Case { const char* name; const char* overlap; };
    // The two names differ only in the class that heads the message, because both build from rates
    // through the same base-class code.
    const Case cases[] = {{"KERNEL_REGRESSION", "LPoly2MigrationBuildMethod: preprocessing failed."},
                          {"OLD_KERNEL_REGRESSION", "LPolyMigrationBuildMethod: preprocessing failed."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = Method(c.name, {"BANDWIDTH=3"});
        std::string err;
        std::vector<double> x, xend, r;
        for (int a = 0; a <= 90; ++a) {
            x.push_back(a);
            xend.push_back(a + 1.0);
            // The constant rate r over one year that gives the probability p solves 1 - exp(-r) =
            // p. At age 30, p = 0.02769 gives r = 0.02808.
            r.push_back(-std::log(1.0 - Probability(a)));
        }
        ASSERT_TRUE(m->BuildFromMR(Rows(x, xend, r), err)) << err;
        // Kept for the exact comparison after the refused build below.
        const double built = IntervalProb(*m, 30, 31);
        EXPECT_NEAR(built, kDegree1Probs[30], 2e-6);
        // The rows [0, 10) and [5, 15) share the years 5 to 10. The inner build refuses them on a
        // local curve, before the one in use is touched.
        EXPECT_FALSE(m->BuildFromMR(Rows({0, 5}, {10, 15}, {0.1, 0.1}), err));
        EXPECT_EQ(err, c.overlap);
        // Exact equality is right here: the same curve answers the same query again, so not even
        // rounding may differ.
        EXPECT_EQ(IntervalProb(*m, 30, 31), built);  // the curve as it was
        // These rows do build a curve, so the failure comes later, from smoothing, and its message
        // is passed on unchanged. One year at such a rate leaves about exp(-200), still above 0,
        // but a double underflows to 0 near exp(-745), and S gets there before age 90.
        EXPECT_FALSE(m->BuildFromMR(Rows({0, 1}, {1, 2}, {200.0, 200.0}), err));
        EXPECT_EQ(err, "Zero survival fraction");
    }
    std::string err;
    // Empty data are enough, because this method refuses grouped probabilities without looking at
    // them.
    EXPECT_FALSE(Method("KERNEL_REGRESSION", {})->BuildFromGP(GroupedProbData{}, 0.0, err));
    EXPECT_EQ(err, "BuildFromGP not yet implemented");
}

}  // namespace
