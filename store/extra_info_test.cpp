/*
 * Turns extra-info texts into elements with the build-method parser, reads them with an
 * ExtraInfoReader and compares the result, the message and the targets written. Settings and
 * Positional own those targets and hand out readers that write into them, the first by key, the
 * second by place in the list and then by key. The table tests pair an input with its exact
 * message, an empty message standing for success. The last three tests call the parsers of lists
 * separated by "|" directly, without a reader.
 */
#include "store/extra_info.h"

#include <gtest/gtest.h>

#include "store/build_method.h"

namespace {

// The elements of "M:" + text, as the build-method parser makes them.
std::vector<PropertyValue> Elements(const std::string& text) {
    std::string name, err;
    std::vector<PropertyValue> elements;
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After a
    // failed parse the test is marked failed but the caller still runs on whatever elements came
    // back.
    EXPECT_TRUE(ParseBuildMethod("M:" + text, name, elements, err)) << err;
    return elements;
}

// What a reader of every typed parser fills.
struct Settings {
    // The defaults differ from the values the tests read, so a target that was never written shows
    // up: maxIts is 5 here and has to become 7 from "MAXITS=7.8".
    double tension = 0.001;
    double start = 0.0;
    double minAge = 0.0;
    int maxIts = 5;
    bool fit = false;
    std::string kernel = "EPAN2";
    HandleOrNumberValue standard;
    double total = 0.0;
    std::string model;

    // The parsers write into the fields of this object and two lambdas capture this, so the
    // Settings must stay alive and in place until Read has returned.
    ExtraInfoReader Reader() {
        return ExtraInfoReader()
            .Key("TENSION", PositiveNumber(tension, "Tension <= 0.0"))
            .Key("A", Number(start))
            .Key("MINAGE", WholeNumber(minAge, {AtLeast(0, "MinAge < 0")},
                                       ThenValue("Problem parsing value of MinAge extra info element :")))
            .Key("MAXITS", WholeNumber(maxIts,
                                       {AtLeast(0, ThenValue("Negative MaxIts: ")),
                                        AtMost(1e6, ThenValue("MaxIts above ", " (at most 1000000)"))}))
            .Key("FIT", Flag(fit))
            .Key("KERNEL", Text(kernel))
            .Key("STANDARD", HandleOrNumber(standard, {Above(0, "Flat standard must be positive")}))
            .Key("MODEL", Text([this](const std::string& v, std::string& err) {
                     // The comparison is exact, so "scaled" is refused. The check comes before the
                     // assignment, which leaves model as it was when the value is refused.
                     if (v != "SCALED" && v != "UNSCALED") {
                         err = "Unknown model type: " + v;
                         return false;
                     }
                     model = v;
                     return true;
                 }))
            .Key("TOTAL", Number([this](double x, std::string& err) {
                     // The limit itself passes: 1e9 is stored, 2e9 is refused with total
                     // untouched.
                     if (x > 1e9) {
                         err = "Total too large";
                         return false;
                     }
                     total = x;
                     return true;
                 }));
    }
};

// The expected outcome has no field of its own: a row expects success exactly when message is
// empty. A reading that fails without a message can therefore not be written as a row.
struct ReadCase {
    const char* text;  // the extra info after "M:"
    const char* message;  // "" when the reading succeeds
};

// Keys match in any letter case ("a", "MinAge"). Whole numbers are cut to an integer before their
// limits are tested: MINAGE=-0.5 becomes 0 and passes AtLeast(0), while -1 stays -1 and fails.
// ThenValue quotes the value as it was typed, so MAXITS=2e6 is reported as 2e6 and not as 2000000.
// A number parser without a message of its own reports the whole element, as in TENSION=abc.
const ReadCase kReads[] = {
    {"", ""},
    {"\"TENSION=0.5\",\"a=-2.5\",\"MinAge=12.9\",\"MAXITS=7.8\",\"FIT=-1\",\"KERNEL=gauss\"", ""},
    {"\"standard=Std:0\"", ""},  // a quoted handle keeps its colon
    {"\"STANDARD=0.25\",\"MODEL=SCALED\",\"TOTAL=5\"", ""},
    // The forms of an element.
    {"\"TENSION\"", "Problem parsing extra info element:TENSION"},
    {"\"TENSION=1=2\"", "Problem parsing extra info element:TENSION=1=2"},
    {"7", "Problem parsing extra info element:7"},  // a number element is no KEY=value
    {",\"A=1\"", "Problem parsing extra info element:"},  // an empty element
    {"\"SPLINE=1\"", "Unknown parameter in extra info element SPLINE=1"},
    {"\" A=1\"", "Unknown parameter in extra info element  A=1"},  // keys are matched whole
    // Typed parsers with their given messages.
    {"\"TENSION=0\"", "Tension <= 0.0"},
    {"\"TENSION=abc\"", "Problem parsing value of extra info element :TENSION=abc"},
    {"\"TENSION=\"", "Problem parsing value of extra info element :TENSION="},
    {"\"A=0,002\"", "Problem parsing value of extra info element :A=0,002"},  // a decimal comma
    {"\"A=nan\"", "Problem parsing value of extra info element :A=nan"},
    {"\"A=1e999\"", "Problem parsing value of extra info element :A=1e999"},
    {"\"MINAGE=-0.5\"", ""},  // truncated toward zero: 0
    {"\"MINAGE=-1\"", "MinAge < 0"},
    {"\"MINAGE=x\"", "Problem parsing value of MinAge extra info element :x"},
    {"\"MAXITS=-3\"", "Negative MaxIts: -3"},
    {"\"MAXITS=2e6\"", "MaxIts above 2e6 (at most 1000000)"},
    {"\"FIT=yes\"", "Problem parsing value of extra info element :FIT=yes"},
    {"\"STANDARD=-1\"", "Flat standard must be positive"},
    {"\"MODEL=other\"", "Unknown model type: other"},
    {"\"TOTAL=2e9\"", "Total too large"},
    // The first failure ends the reading.
    {"\"TENSION=2\",\"X=1\",\"TENSION=0\"", "Unknown parameter in extra info element X=1"},
};

TEST(ExtraInfoReader, ReadsKeysWithTheirMessages) {
    for (const ReadCase& c : kReads) {
        // Rows share the same assertion lines, so the trace is what tells which input failed.
        SCOPED_TRACE(c.text);
        // Fresh targets for each row, so no row sees what an earlier one wrote.
        Settings settings;
        std::string err;
        const bool ok = settings.Reader().Read(Elements(c.text), err);
        EXPECT_EQ(ok, *c.message == '\0');
        // Checked for successful rows too: reading must leave err empty when nothing is wrong.
        EXPECT_EQ(err, c.message);
    }
}

TEST(ExtraInfoReader, SetsEachTargetAndLeavesEarlierSettings) {
    Settings s;
    std::string err;
    // The nine keys of Settings are set in one reading. ASSERT stops the test here on failure, as
    // the values checked below would then mean nothing.
    ASSERT_TRUE(s.Reader().Read(Elements("\"TENSION=0.5\",\"a=-2.5\",\"MinAge=12.9\",\"MAXITS=7.8\","
                                         "\"FIT=-1\",\"KERNEL=gauss\",\"STANDARD=Std:0\",\"MODEL=SCALED\",\"TOTAL=5\""),
                                err))
        << err;
    EXPECT_EQ(s.tension, 0.5);
    EXPECT_EQ(s.start, -2.5);
    // Cut, not rounded: 12.9 gives 12 although the target is a double, and 7.8 gives 7 in the int
    // below.
    EXPECT_EQ(s.minAge, 12.0);
    EXPECT_EQ(s.maxIts, 7);
    // The flag was given as -1, so a number other than 1 can also mean true.
    EXPECT_TRUE(s.fit);
    EXPECT_EQ(s.kernel, "gauss");  // text values keep their case
    EXPECT_FALSE(s.standard.isNumber);
    EXPECT_EQ(s.standard.handle, "Std:0");
    EXPECT_EQ(s.model, "SCALED");
    EXPECT_EQ(s.total, 5.0);

    Settings t;
    // TENSION stands twice on purpose. Repeating a key is no error in itself: the second one fails
    // for its value 0, and the message is that of PositiveNumber.
    EXPECT_FALSE(t.Reader().Read(Elements("\"TENSION=2\",\"STANDARD=0.5\",\"TENSION=0\",\"A=3\""), err));
    EXPECT_EQ(err, "Tension <= 0.0");
    EXPECT_EQ(t.tension, 2.0);  // the element before the failure applied, the failing one not
    // The same key accepts both kinds: 0.5 parses as a number and must be above 0, while "Std:0"
    // above was kept as a handle.
    EXPECT_TRUE(t.standard.isNumber);
    EXPECT_EQ(t.standard.number, 0.5);
    EXPECT_EQ(t.start, 0.0);  // nothing after the failure
}

TEST(ExtraInfoReader, WholeNumberBeyondIntIsKeptAtTheLimit) {
    // Starts at 1, so that neither an unwritten target nor a result of 0 could be taken for the
    // limit.
    int degree = 1;
    std::string err;
    const ExtraInfoReader reader = ExtraInfoReader().Key("DEGREE", WholeNumber(degree, {AtLeast(0, "negative")}));
    // 1e12 passes AtLeast(0) but does not fit an int. Converting such a double directly is
    // undefined in C++, so the value has to be limited before the conversion.
    ASSERT_TRUE(reader.Read(Elements("\"DEGREE=1e12\""), err)) << err;
    EXPECT_EQ(degree, std::numeric_limits<int>::max());
}

// Positional elements: a number or P=total or a handle, then a data name;
// keys follow, or further elements are ignored when the reader has no keys.
struct Positional {
    // Which form the first element had: 0 for a plain number (in flat), 1 for a handle, 2 for
    // P=total (in total).
    int weightKind = 0;
    double flat = 3000.0, total = 0.0;
    std::string handle, dataName;
    double tol = 1e-6;

    // Chooses by the stored type first and by the text second. The returned setter captures this,
    // so it may not outlive the Positional.
    ExtraInfoSetter Weights() {
        return {[this](const ExtraInfoElement& e, std::string& err) {
            if (!e.stored.IsString()) {
                // Refuses elements that are neither text nor number, and numbers not above zero.
                // Written as !(x > 0.0), the test also catches NaN, which x <= 0.0 would let
                // through.
                if (!e.stored.IsNumber() || !(e.stored.GetDouble() > 0.0)) {
                    err = "Problem parsing extrainfo element " + e.text;
                    return false;
                }
                weightKind = 0;
                flat = e.stored.GetDouble();
                return true;
            }
            std::string key, value;
            // A text that does not split into KEY=value is no failure here but a handle, so the
            // message of the split is dropped instead of reaching err.
            std::string ignored;
            // The split gives the key in upper case, which is why "p=5000" matches "P" too.
            if (SplitExtraInfoElement(e.stored, key, value, ignored) && key == "P") {
                weightKind = 2;
                // Applies a typed parser by hand to the key and value just split off. P=0 parses
                // and then fails the Above(0) limit, while P= and P=abc fail to parse and are
                // reported with the whole element, as ThenElement asks.
                return Number(total, {Above(0, "Total population <= 0")},
                              ThenElement("Problem parsing total population: "))
                    .apply({e.stored, e.text, key, value}, err);
            }
            // Reached by plain texts and by texts with another key: "Q=5000" is kept whole as a
            // handle, not reported as an unknown key.
            weightKind = 1;
            handle = e.text;
            return true;
        }};
    }
    ExtraInfoReader WithKeys() {
        // The order of the Position calls is the order of the elements: weights first, data name
        // second. Elements from the third on must be KEY=value.
        return ExtraInfoReader().Position(Weights()).Position(Text(dataName)).Key("TOL", PositiveNumber(tol, "Tolerance must be positive"));
    }
    ExtraInfoReader WithoutKeys() { return ExtraInfoReader().Position(Weights()).Position(Text(dataName)); }
};

TEST(ExtraInfoReader, ReadsPositionalElementsThenKeys) {
    std::string err;
    Positional a;
    ASSERT_TRUE(a.WithKeys().Read(Elements("2500,\"Std:1\",\"tol=0.01\""), err)) << err;
    EXPECT_EQ(a.weightKind, 0);
    EXPECT_EQ(a.flat, 2500.0);
    EXPECT_EQ(a.dataName, "Std:1");
    EXPECT_EQ(a.tol, 0.01);

    Positional b;
    ASSERT_TRUE(b.WithKeys().Read(Elements("\"p=5000\",12"), err)) << err;
    EXPECT_EQ(b.weightKind, 2);
    EXPECT_EQ(b.total, 5000.0);
    EXPECT_EQ(b.dataName, "12");  // a number element in its text form

    Positional c;
    // One element is enough: positions left without an element are not an error, and dataName
    // keeps its default.
    ASSERT_TRUE(c.WithKeys().Read(Elements("\"Q=5000\""), err)) << err;
    EXPECT_EQ(c.weightKind, 1);
    EXPECT_EQ(c.handle, "Q=5000");

    Positional d;
    // Without keys the third and fourth elements are not even parsed as KEY=value. WithKeys would
    // refuse "anything", as the KNOTS row below shows.
    ASSERT_TRUE(d.WithoutKeys().Read(Elements("\"Pop\",\"CS\",\"anything\",7"), err)) << err;
    EXPECT_EQ(d.handle, "Pop");
    EXPECT_EQ(d.dataName, "CS");

    // The first four rows fail in Weights. The last three have two valid positional elements, so
    // that the failure comes from the keys.
    const ReadCase failures[] = {
        {"0", "Problem parsing extrainfo element 0"},
        {"\"P=\"", "Problem parsing total population: P="},
        {"\"P=abc\"", "Problem parsing total population: P=abc"},
        {"\"P=0\"", "Total population <= 0"},
        {"1,\"CS\",\"TOL=0\"", "Tolerance must be positive"},
        {"1,\"CS\",\"KNOTS\"", "Problem parsing extra info element:KNOTS"},
        {"1,\"CS\",\"X=1\"", "Unknown parameter in extra info element X=1"},
    };
    for (const ReadCase& f : failures) {
        SCOPED_TRACE(f.text);
        Positional p;
        // err is shared by the rows and still holds the previous message, so a failure has to
        // replace the text and not add to it.
        EXPECT_FALSE(p.WithKeys().Read(Elements(f.text), err));
        EXPECT_EQ(err, f.message);
    }
}

// With the rule on, an unknown key with a bad number is reported for its value: ZZ=abc fails on
// abc, and only ZZ=1, which parses, gets as far as the unknown key.
TEST(ExtraInfoReader, NumbersBeforeKeysParsesBeforeTheLookUp) {
    double b = 0.0;
    std::string errType;
    // Each call builds a new reader, but they write into the same b and errType.
    const auto reader = [&] {
        return ExtraInfoReader().Key("B", Number(b)).Key("ERRTYPE", Text(errType)).NumbersBeforeKeys();
    };
    const ReadCase cases[] = {
        {"\"ZZ=abc\"", "Problem parsing value of extra info element :ZZ=abc"},
        {"\"ZZ=1\"", "Unknown parameter in extra info element ZZ=1"},
        {"\"B=x\"", "Problem parsing value of extra info element :B=x"},
        {"\"ERRTYPE=REL\",\"B=2\"", ""},  // a text key keeps its text
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_EQ(reader().Read(Elements(c.text), err), *c.message == '\0');
        EXPECT_EQ(err, c.message);
    }
    // These values come from the last row, the one that succeeds. ERRTYPE=REL passes although REL
    // is no number, so the rule must leave text keys out.
    EXPECT_EQ(errType, "REL");
    EXPECT_EQ(b, 2.0);

    // Without the rule the key is looked up first.
    std::string err;
    EXPECT_FALSE(ExtraInfoReader().Key("B", Number(b)).Read(Elements("\"ZZ=abc\""), err));
    EXPECT_EQ(err, "Unknown parameter in extra info element ZZ=abc");
    // UnknownKey replaces the standard message, and ThenValue adds the value alone: abc, not
    // ZZ=abc.
    EXPECT_FALSE(ExtraInfoReader().Key("B", Number(b)).UnknownKey(ThenValue("Unknown key with value ")).Read(
        Elements("\"ZZ=abc\""), err));
    EXPECT_EQ(err, "Unknown key with value abc");
}

// A knot list: numbers between "|" that never decrease; a failure keeps
// the list it had.
TEST(ExtraInfo, KnotLists) {
    // In failing rows knots stays empty and is not compared. A separator at the end or two in a
    // row leave an empty piece, which fails as a knot and is not skipped.
    const struct {
        const char* text;
        std::vector<double> knots;
        const char* message;
    } cases[] = {
        {"0|1|10|10|100", {0, 1, 10, 10, 100}, ""},
        {"-5.5|1e2", {-5.5, 100}, ""},
        {"7", {7}, ""},
        {"", {}, "No knots specified in string "},
        {"0|x", {}, "Problem converting knot point x to a float"},
        {"0||1", {}, "Problem converting knot point  to a float"},
        {"0|1|", {}, "Problem converting knot point  to a float"},
        {"0|inf", {}, "Problem converting knot point inf to a float"},
        {"0|20|10", {}, "Knots must be not decreasing"},
        // Each knot is checked as it is read: the order fails before a later bad piece.
        {"3|1|x", {}, "Knots must be not decreasing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 42 serves both outcomes: after a success it must be gone, so "7" gives {7} and not
        // {42, 7}, and after a failure it must still be there.
        std::vector<double> knots{42};
        std::string err;
        const bool ok = *c.message == '\0';
        EXPECT_EQ(ParseKnotList(c.text, knots, err), ok);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(knots, ok ? c.knots : std::vector<double>{42});
    }
}

// Three numbers in any order; every other count is refused.
TEST(ExtraInfo, ParameterLists) {
    // The values may fall, as 3|-1 does, unlike knots. Rows with a bad piece hold three pieces, so
    // their failure cannot come from the count.
    const struct {
        const char* text;
        std::vector<double> values;
        const char* message;
    } cases[] = {
        {"3|-1|2.5e-3", {3, -1, 0.0025}, ""},
        {"", {}, "No parameters specified in string "},
        {"1|x|2", {}, "Problem converting parameter x to a float"},
        {"1||2", {}, "Problem converting parameter  to a float"},
        {"1|2", {}, "String 1|2 does not specify 3 values"},
        {"1|2|3|4", {}, "String 1|2|3|4 does not specify 3 values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<double> values{42};
        std::string err;
        const bool ok = *c.message == '\0';
        // The 3 is the count required, and it appears again in the message for a wrong count.
        EXPECT_EQ(ParseParameterList(c.text, 3, values, err), ok);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(values, ok ? c.values : std::vector<double>{42});
    }
}

// Any count of numbers; the messages name the list and its items as given.
TEST(ExtraInfo, NumberLists) {
    const struct {
        const char* text;
        std::vector<double> values;
        const char* message;
    } cases[] = {
        {"5|-1|0", {5, -1, 0}, ""},
        {"2", {2}, ""},
        {"", {}, "No penalties specified in string "},
        {"1|a", {}, "Problem converting penalty value a to a float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<double> values{42};
        std::string err;
        const bool ok = *c.message == '\0';
        // The first name goes into the message for an empty list, the second into the one for a
        // piece that does not convert.
        EXPECT_EQ(ParseNumberList(c.text, "penalties", "penalty value", values, err), ok);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(values, ok ? c.values : std::vector<double>{42});
    }
}

}  // namespace
