/*
 * Tests the path from key text to smoothed values. The first two tests read elements through an
 * ExtraInfoReader and check the options and messages that result. The last one calls the smoother
 * directly, first on data with a known answer and then with settings that must fail.
 */
#include "numeric/kernel_smoother_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<PropertyValue> Elements(const std::vector<std::string>& texts) {
    std::vector<PropertyValue> elements;
    for (const std::string& t : texts) elements.emplace_back(t);
    return elements;
}

// The shared keys and a method's own key after them.
TEST(KernelSmootherOptions, TheFiveKeysBesideAMethodsOwn) {
    KernelSmootherOptions options;
    // Differs from the 2 expected below, so that value can only come from the parsed text.
    options.degree = 1;
    int modelType = 0;
    ExtraInfoReader reader;
    AddKernelSmootherKeys(reader, options);
    reader.Key("MODELTYPE", WholeNumber(modelType, {}));
    std::string err;
    // Keys match in any letter case. 40.7 and 2.9 must become 40 and 2, which rounding would turn
    // into 41 and 3.
    ASSERT_TRUE(reader.Read(Elements({"maxage=40.7", "MINAGE=15", "Degree=2.9", "KERNEL=EPAN2", "BANDWIDTH=CV",
                                      "MODELTYPE=1"}),
                            err))
        << err;
    EXPECT_EQ(options.maxAge, 40);
    EXPECT_EQ(options.minAge, 15);
    EXPECT_EQ(options.degree, 2);
    EXPECT_EQ(options.kernel, "EPAN2");
    EXPECT_EQ(options.bandwidth, "CV");
    EXPECT_EQ(modelType, 1);
}

// The first bad element ends the reading; those before it took effect.
TEST(KernelSmootherOptions, TheFirstBadElementEndsTheReading) {
    struct Case {
        std::vector<std::string> elements;
        const char* message;
    };
    // In each row the last element is the bad one. The message for -1.5 quotes the text as
    // written, not the truncated -1.
    const Case cases[] = {
        {{"MAXAGE=x"}, "Problem parsing value of MaxAge extra info element :x"},
        {{"MAXAGE=-1"}, "MaxAge < 0"},
        {{"MINAGE=,"}, "Problem parsing value of MinAge extra info element :,"},
        {{"MINAGE=-1"}, "MinAge < 0"},
        {{"DEGREE=-1.5"}, "Local polynomial degree less than zero: -1.5"},
        {{"DEGREE=two"}, "Problem parsing value of Degree extra info element :two"},
        {{"MAXAGE=30", "WIDTH=2"}, "Unknown parameter in extra info element WIDTH=2"},
        {{"MAXAGE=30", "KERNEL"}, "Problem parsing extra info element:KERNEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements.back());
        KernelSmootherOptions options;
        ExtraInfoReader reader;
        AddKernelSmootherKeys(reader, options);
        std::string err;
        EXPECT_FALSE(reader.Read(Elements(c.elements), err));
        EXPECT_EQ(err, c.message);
        // The rows with two elements start with a valid MAXAGE=30, which must survive the later
        // failure. The others keep the default 90, also when the refused element is MAXAGE itself.
        EXPECT_EQ(options.maxAge, c.elements.size() > 1 ? 30 : 90);
    }
}

// A local line reproduces a straight line exactly, at any bandwidth; a
// failing set-up writes nothing.
TEST(KernelSmootherOptions, SmoothsInTheSetUpOrder) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    std::vector<double> y;
    for (double v : x) y.push_back(0.5 + 0.25 * v);
    KernelSmootherOptions options;
    options.degree = 1;
    options.bandwidth = "1.5";
    std::vector<double> values;
    std::string err;
    ASSERT_TRUE(KernelSmooth(options, x, y, {0.5, 3, 6}, values, err)) << err;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 0.625, 1e-14);
    EXPECT_NEAR(values[1], 1.25, 1e-14);
    EXPECT_NEAR(values[2], 2.0, 1e-14);

    struct Case {
        int degree;
        const char* kernel;
        const char* bandwidth;
        const char* message;
    };
    // The rows pin the order of the checks. The first has a bad degree, kernel and bandwidth and
    // must report the degree; each of the next two mends the fault reported before it and exposes
    // the following one. The last shows that selector names are case sensitive.
    const Case cases[] = {{-1, "none", "0", "Degree must be non-negative"},
                          {1, "none", "0", "Negative bandwidth"},
                          {1, "none", "1", "Unknown Kernel: none"},
                          {1, "GAUSSIAN", "cv", "Unknown BandwidthSelector: cv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        options = {.degree = c.degree, .kernel = c.kernel, .bandwidth = c.bandwidth};
        // A marker value: finding it unchanged after the call proves that the failure wrote
        // nothing.
        values = {7.0};
        EXPECT_FALSE(KernelSmooth(options, x, y, x, values, err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(values, std::vector<double>{7.0});
    }
}

}  // namespace
