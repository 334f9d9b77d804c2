/*
 * Implements the byte-wise text helpers and the strict number parsers. The parsers share one
 * pattern: skip leading white space, walk the digits by index, and succeed only if the walk ends
 * exactly at the end of the text, so trailing blanks are refused. They write the result as the
 * last step, which leaves the caller's value alone on failure. The character tests in the unnamed
 * namespace decide what counts as blank, space or digit for all of them.
 */
#include "store/text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// CR is not in this set, so "ab\r" stays whole in TrimRight and "\r" is not blank; IsLeadingSpace
// adds it for the parsers.
bool IsTrimmedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

// White space skipped before a number, as the classic-locale stream does.
bool IsLeadingSpace(char c) { return IsTrimmedBlank(c) || c == '\r'; }

// Plain comparisons accept every char value, including negative ones, which std::isdigit does not
// allow.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipLeadingSpace(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsLeadingSpace(text[i])) ++i;
    return i;
}

// Returns i itself when no digit stands there; callers compare the two to detect a missing number.
std::size_t SkipDigits(const std::string& text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

}  // namespace

std::string TrimRight(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && IsTrimmedBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

bool IsBlank(const std::string& text) { return TrimRight(text).empty(); }

std::string ToUpper(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    // An empty from would be found at start each time without moving it, and the loop would never
    // end.
    if (from.empty()) return text;
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, start)) {
        result.append(text, start, found - start);
        result += to;
        start = found + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

bool WildcardMatch(const std::string& text, const std::string& pattern) {
    const std::string core = ReplaceAll(pattern, "*", "");
    // Also keeps text.size() - core.size() below from wrapping around.
    if (text.size() < core.size()) return false;
    if (core.empty()) return true;
    if (pattern.find('*') == std::string::npos) return text == pattern;
    // The core's place in the pattern picks the test: "M*" has it at 0 (prefix), "*T" at the end
    // (suffix), "*OR*" in between (anywhere). For "A*B" the core "AB" does not occur in the
    // pattern, so at is npos and the text is searched for "AB" anywhere.
    const std::size_t at = pattern.find(core);
    if (at == 0) return text.compare(0, core.size(), core) == 0;
    if (at != std::string::npos && at + core.size() == pattern.size()) {
        return text.compare(text.size() - core.size(), core.size(), core) == 0;
    }
    return text.find(core) != std::string::npos;
}

bool ParseInt(const std::string& text, int& out) {
    std::size_t i = SkipLeadingSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    const std::size_t end = SkipDigits(text, i);
    if (end == digitsStart || end != text.size()) return false;
    // Accumulate as a negative number so that the most negative int fits.
    long long value = 0;
    for (std::size_t k = digitsStart; k < end; ++k) {
        value = value * 10 - (text[k] - '0');
        // Testing after every digit stops long inputs early, so value cannot overflow long long.
        if (value < std::numeric_limits<int>::min()) return false;
    }
    if (!negative) {
        value = -value;
        // "2147483648" passes the loop as -2147483648 and is refused only here, once its sign is
        // turned.
        if (value > std::numeric_limits<int>::max()) return false;
    }
    out = static_cast<int>(value);
    return true;
}

// The form is checked by hand before strtod runs, because strtod alone would also take "inf",
// "nan" and hexadecimal text, and would stop quietly at trailing characters.
bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    const std::size_t start = SkipLeadingSpace(text);
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t intEnd = SkipDigits(text, i);
    // Counts digits on both sides of the point together, so "3." and ".5" pass while "." fails.
    std::size_t digits = intEnd - i;
    i = intEnd;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracEnd = SkipDigits(text, i + 1);
        digits += fracEnd - (i + 1);
        i = fracEnd;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        const std::size_t expEnd = SkipDigits(text, e);
        if (expEnd == e) return false;
        i = expEnd;
    }
    if (i != text.size()) return false;
    errno = 0;
    const double value = std::strtod(text.c_str() + start, nullptr);
    // strtod gives infinity for a value too large, such as "1e999".
    if (std::isinf(value)) return false;
    out = value;
    return true;
}

std::string IntToString(int value) { return std::to_string(value); }

std::string FormatFixed(double x, int digits) {
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", digits, x);
    // snprintf returns the full length even when it had to cut the text. 1e300 with 10 digits
    // takes 312 characters and fits; with 100 digits it takes 402 and is printed again into a
    // string of the exact size.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) return buffer;
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", digits, x);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(delimiter, start);
        if (found == std::string::npos) {
            // After a final delimiter start equals text.size(), where substr is still valid and
            // gives the empty last piece: "a," becomes "a" and "".
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}
