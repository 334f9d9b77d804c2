#include <cmath>
#include <cstddef>
#include <vector>

#include "calendar/calendar.h"
#include "store/text.h"

namespace {

// How a format cuts a date text: the first piece takes whatever precedes the
// fixed-width pieces counted from the end of the text.
struct TextLayout {
    std::string_view m_Format;
    std::size_t m_MinLength;
    std::vector<std::size_t> m_TailWidths;
};

const TextLayout* FindLayout(std::string_view format) {
    static const TextLayout kLayouts[] = {
        {DateFormats::kYYYYMMDD, 8, {2, 2}},
        {DateFormats::kDN, 0, {}},
        {DateFormats::kYYYYDDD, 4, {3}},
        {DateFormats::kCCCCYYMMLDD, 8, {2, 2, 1, 2}},
    };
    for (const TextLayout& layout : kLayouts) {
        if (layout.m_Format == format) return &layout;
    }
    return nullptr;
}

// Scales of the components in a date number, by number of components.
const std::vector<double>* FindScales(std::size_t count) {
    static const std::vector<double> kScales[] = {
        {1.0}, {1000.0, 1.0}, {1e4, 100.0, 1.0}, {}, {1e7, 1e5, 1000.0, 100.0, 1.0}};
    if (count == 0 || count > 5 || count == 4) return nullptr;
    return &kScales[count - 1];
}

// The fewest characters ParseDateText reads back for each number of
// components: "YYYYDDD" needs 4, "YYYYMMDD" and "CCCCYYMMLDD" need 8.
std::size_t MinTextLength(std::size_t componentCount) {
    switch (componentCount) {
        case 2: return 4;
        case 3:
        case 5: return 8;
        default: return 0;
    }
}

// Components of a non-negative date number.
bool DecodeMagnitude(double x, std::string_view format, std::vector<double>& components) {
    if (format == DateFormats::kDN) {
        components = {x};
    } else if (format == DateFormats::kYYYYDDD) {
        components = {std::floor(x / 1000.0), std::fmod(x, 1000.0)};
    } else if (format == DateFormats::kYYYYMMDD) {
        const double y = std::floor(x / 1e4);
        components = {y, std::floor((x - y * 1e4) / 100.0), std::fmod(x, 100.0)};
    } else if (format == DateFormats::kCCCCYYMMLDD) {
        const double c = std::floor(x / 1e7);
        const double r = x - c * 1e7;
        const double y = std::floor(r / 1e5);
        const double r2 = r - y * 1e5;
        const double m = std::floor(r2 / 1000.0);
        components = {c, y, m, std::floor((r2 - m * 1000.0) / 100.0), std::fmod(x, 100.0)};
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool ParseDateText(const std::string& text, std::vector<double>& components, std::string_view format) {
    const TextLayout* layout = FindLayout(format);
    if (layout == nullptr || text.size() < layout->m_MinLength) return false;
    std::size_t headLength = text.size();
    for (std::size_t width : layout->m_TailWidths) headLength -= width;

    std::vector<double> parsed;
    std::size_t start = 0;
    std::size_t length = headLength;
    for (std::size_t i = 0; i <= layout->m_TailWidths.size(); ++i) {
        double value = 0.0;
        if (!ParseDouble(text.substr(start, length), value)) return false;
        parsed.push_back(value);
        start += length;
        if (i < layout->m_TailWidths.size()) length = layout->m_TailWidths[i];
    }
    components = std::move(parsed);
    return true;
}

bool FormatDateText(const std::vector<double>& components, std::string& text, std::string_view /*format*/) {
    double number = 0.0;
    if (!DateNumberFromComponents(components, number) || !std::isfinite(number)) return false;
    // Zeros after any sign pad the text to the length the parser needs, so a
    // year below 1000 reads back: (500, 3, 15) is 05000315, (-10, 3, 15) is
    // -0100315.
    std::string written = FormatFixed(number, 0);
    const std::size_t minLength = MinTextLength(components.size());
    if (written.size() < minLength) {
        const std::size_t signLength = written[0] == '-' ? 1 : 0;
        written.insert(signLength, minLength - written.size(), '0');
    }
    text = std::move(written);
    return true;
}

bool DateNumberFromComponents(const std::vector<double>& components, double& number) {
    const std::vector<double>* scales = FindScales(components.size());
    if (scales == nullptr) return false;
    const double sign = components[0] < 0 ? -1.0 : 1.0;
    double magnitude = std::fabs(components[0]) * (*scales)[0];
    for (std::size_t i = 1; i < components.size(); ++i) magnitude += components[i] * (*scales)[i];
    number = sign * magnitude;
    return true;
}

bool ComponentsFromDateNumber(double number, std::string_view format, std::vector<double>& components) {
    // Decoding the magnitude and giving its sign to the first component makes
    // this the inverse of DateNumberFromComponents for negative years too.
    std::vector<double> decoded;
    if (!DecodeMagnitude(std::fabs(number), format, decoded)) return false;
    if (number < 0) decoded[0] = -decoded[0];
    components = std::move(decoded);
    return true;
}
