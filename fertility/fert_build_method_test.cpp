/*
 * Tests the shared fertility helpers and the registry without building a curve. Small row sets go
 * through PrepareFertData and CheckFertData, with exact expected ages and messages, so a change of
 * wording fails here too. The parser tests reuse the same output variables from call to call,
 * which also shows that old results are replaced. The last tests create methods by name and look
 * at their state before a build.
 */
#include "fertility/fert_build_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>

#include "fertility/hybrid_fert.h"
#include "fertility/step_fert.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Makes a consistent record: n follows x, every weight is 1 and every rate 0.1. Tests then spoil a
// single column, so a refusal can come only from that change.
FertData Rows(const std::vector<double>& x, const std::vector<double>& xend) {
    FertData d;
    d.n = static_cast<int>(x.size());
    d.x = x;
    d.xend = xend;
    d.use.assign(x.size(), 1.0);
    d.fr.assign(x.size(), 0.1);
    return d;
}

struct PrepareCase {
    double x, xend, preparedX, preparedXend;
};
// Each row's interval before and after preparation.
constexpr PrepareCase kPrepareCases[] = {
    {0.0, kInf, 12.0, 55.0},   // the whole default span
    {0.0, 0.5, 0.0, 0.5},      // max(0.5 - 1, 0) = 0
    {0.0, 20.0, 19.0, 20.0},   // only the end given: the year before it
    {45.0, kInf, 45.0, 46.0},  // an open row is one year wide
    {-3.0, 10.0, -3.0, 10.0},  // copied
    {20.0, 25.0, 20.0, 25.0},  // copied
};

// Runs one row per case, with a weight and a rate that differ from the defaults of Rows, to show
// that preparation changes ages only.
TEST(PrepareFertData, ClosesOpenRowsAndRowsStartingAtZero) {
    for (const PrepareCase& c : kPrepareCases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.xend));
        FertData in = Rows({c.x}, {c.xend});
        in.use = {0.5};
        in.fr = {0.07};
        FertData out;
        // A marker text: preparation must leave err alone, and an empty string would not reveal
        // that it had been cleared.
        std::string err = "untouched";
        EXPECT_TRUE(PrepareFertData(in, out, err));
        EXPECT_EQ(err, "untouched");
        ASSERT_EQ(out.n, 1);
        EXPECT_EQ(out.x[0], c.preparedX);
        EXPECT_EQ(out.xend[0], c.preparedXend);
        EXPECT_EQ(out.use[0], 0.5);
        EXPECT_EQ(out.fr[0], 0.07);
    }
}

// The first row shrinks from [0, 20) to [19, 20) and the last closes at 46, while the middle row
// keeps its ages: no row's result depends on its neighbours.
TEST(PrepareFertData, TreatsEveryRowAlone) {
    FertData out;
    std::string err;
    ASSERT_TRUE(PrepareFertData(Rows({0.0, 20.0, 45.0}, {20.0, 45.0, kInf}), out, err));
    EXPECT_EQ(out.x, (std::vector<double>{19.0, 20.0, 45.0}));
    EXPECT_EQ(out.xend, (std::vector<double>{20.0, 45.0, 46.0}));
}

// Each refusal has one cause, and the messages count rows from 1, so the NaN age at index 1 is
// reported as row 2.
TEST(CheckFertData, RefusesRowsThatCannotMakeACurve) {
    std::string err;
    EXPECT_TRUE(CheckFertData(Rows({15.0, 20.0}, {20.0, 21.0}), err));
    // An open row below 0 stays open after preparation.
    EXPECT_FALSE(CheckFertData(Rows({-3.0}, {kInf}), err));
    EXPECT_EQ(err, "Err: Fertility row 1 must have finite ages with its end above its start.");
    EXPECT_FALSE(CheckFertData(Rows({15.0, std::nan("")}, {20.0, 21.0}), err));
    EXPECT_EQ(err, "Err: Fertility row 2 must have finite ages with its end above its start.");
    FertData rate = Rows({15.0}, {20.0});
    rate.fr = {std::nan("")};
    EXPECT_FALSE(CheckFertData(rate, err));
    EXPECT_EQ(err, "Err: Fertility row 1 must have a finite rate.");
    FertData shortColumn = Rows({15.0, 20.0}, {20.0, 21.0});
    // Leaves one weight for n = 2, so the size check must fail before any row is looked at.
    shortColumn.use.pop_back();
    EXPECT_FALSE(CheckFertData(shortColumn, err));
    EXPECT_EQ(err, "Err: FertData must hold 2 values in each of x, xend, use and fr.");
}

TEST(ParseFertBuildMethod, SplitsNameAndExtraInfo) {
    std::string name;
    // Starts with one element, so the empty result below proves that the parser clears what it was
    // given.
    std::vector<PropertyValue> extra{PropertyValue(1)};
    std::string err;
    ASSERT_TRUE(ParseFertBuildMethod("HYBRID_FERT", name, extra, err));
    EXPECT_EQ(name, "HYBRID_FERT");
    EXPECT_TRUE(extra.empty());
    // A colon with nothing after it gives no elements, not one empty element.
    ASSERT_TRUE(ParseFertBuildMethod("HFD:", name, extra, err));
    EXPECT_EQ(name, "HFD");
    EXPECT_TRUE(extra.empty());
    // A quoted key=value element becomes a text; the same unquoted is empty.
    ASSERT_TRUE(ParseFertBuildMethod("BEERS:\"TOL=0.1\",TOL=0.1,5", name, extra, err));
    ASSERT_EQ(extra.size(), 3u);
    EXPECT_EQ(extra[0].ToString(), "TOL=0.1");
    EXPECT_TRUE(extra[1].IsEmpty());
    EXPECT_EQ(extra[1].ToString(), "");
    EXPECT_EQ(extra[2].GetInt(), 5);
    // Case is kept: only upper-case names are found in the registry.
    ASSERT_TRUE(ParseFertBuildMethod("hybrid_fert", name, extra, err));
    EXPECT_EQ(name, "hybrid_fert");
    // An empty text and a second colon are the two refused forms.
    for (const char* bad : {"", "A:B:C"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseFertBuildMethod(bad, name, extra, err));
        EXPECT_EQ(err, "Problem parsing BuildMethod");
    }
}

TEST(FertBuildMethodRegistry, CreatesEachRegisteredClassByExactName) {
    const auto hybrid = CreateFertBuildMethod("HYBRID_FERT");
    const auto constant = CreateFertBuildMethod("CONSTANT_FERT");
    const auto beers = CreateFertBuildMethod("BEERS");
    ASSERT_TRUE(hybrid && constant && beers);
    // typeid of the dereferenced pointer gives the class of the object itself, not the base class
    // the pointer is declared with; the assertion above keeps a null pointer from being
    // dereferenced.
    EXPECT_EQ(typeid(*hybrid), typeid(HybridFertBuildMethod));
    EXPECT_EQ(typeid(*constant), typeid(ConstantFertBuildMethod));
    EXPECT_EQ(typeid(*beers), typeid(BeersFertBuildMethod));
    EXPECT_FALSE(IsRegistered(FertBuildMethodRegistry(), "Hybrid_Fert"));
    EXPECT_EQ(CreateFertBuildMethod("beers"), nullptr);
}

// All three methods are queried unbuilt, so the span must be the default 12 to 55. BEERS must
// refuse both table calls with a message.
TEST(FertBuildMethod, ReportsTheDefaultSpanAndTableMessagesBeforeABuild) {
    for (const char* name : {"HYBRID_FERT", "CONSTANT_FERT", "BEERS"}) {
        SCOPED_TRACE(name);
        const auto method = CreateFertBuildMethod(name);
        ASSERT_TRUE(method);
        EXPECT_EQ(method->GetMinAge(), 12.0);
        EXPECT_EQ(method->GetMaxAge(), 55.0);
        EXPECT_TRUE(method->GetExtraInfo().empty());
    }
    const auto beers = CreateFertBuildMethod("BEERS");
    PropertyTable table;
    std::string err;
    EXPECT_FALSE(beers->GetParametersTable(table, err));
    EXPECT_EQ(err, "GetParametersTable not implemented for this buildmethod.");
    EXPECT_FALSE(beers->SetParametersTable(table, err));
    EXPECT_EQ(err, "SetParametersTable not implemented for this buildmethod.");
}

}  // namespace
