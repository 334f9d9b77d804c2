/*
 * Cuts a build-method string with one quote-aware splitter, first at colons into name and
 * elements, then at commas into single elements, which ParsePropertyValue turns into values.
 * SplitExtraInfoElement is a separate later step for elements of the form KEY=value.
 */
#include "store/build_method.h"

#include "store/text.h"

namespace {

// Pieces of text between delimiters that stand outside double quotes. An
// empty text gives no pieces; empty pieces between, before and after
// delimiters count.
std::vector<std::string> SplitOutsideQuotes(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::string piece;
    bool quoted = false;
    for (const char c : text) {
        if (c == delimiter && !quoted) {
            pieces.push_back(piece);
            piece.clear();
            continue;
        }
        // The quote itself stays in the piece, because the comma pass and ParsePropertyValue still
        // need to see it. After an unclosed quote no delimiter counts, so the rest is one piece.
        if (c == '"') quoted = !quoted;
        piece += c;
    }
    pieces.push_back(piece);
    return pieces;
}

}  // namespace

bool ParseBuildMethod(std::string text, std::string& name, std::vector<PropertyValue>& extraInfo,
                      std::string& error) {
    const std::vector<std::string> parts = SplitOutsideQuotes(text, ':');
    if (parts.empty() || parts.size() > 2) {
        error = "Problem parsing BuildMethod";
        return false;
    }
    name = parts[0];
    extraInfo.clear();
    if (parts.size() == 1) return true;
    // For "NAME:" the second part is empty and gives no pieces, so the loop adds nothing.
    for (const std::string& element : SplitOutsideQuotes(parts[1], ',')) {
        extraInfo.push_back(ParsePropertyValue(element));
    }
    return true;
}

bool SplitExtraInfoElement(const PropertyValue& element, std::string& key, std::string& value,
                           std::string& error) {
    const std::string text = element.ToString();
    const std::vector<std::string> pieces = Split(text, '=');
    if (pieces.size() != 2) {
        error = "Problem parsing extra info element:" + text;
        return false;
    }
    key = ToUpper(pieces[0]);
    value = pieces[1];
    return true;
}
