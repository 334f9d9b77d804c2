// Worksheet functions that translate between the numeric, two-letter and
// three-letter ISO 3166-1 country codes and country names. The codes come
// from a code table the user supplies: a RESULTS object whose ResultsType is
// COUNTRYCODE, with a Codes subtable of columns Name, Numeric, Alpha-2 and
// Alpha-3. It is looked up by handle (default ISO3166-1) in the ObjectPool
// first and then in the data directory, and read afresh at every call.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sheet/answer.h"
#include "store/object.h"
#include "store/results_object.h"
#include "store/text.h"

namespace {

constexpr const char* kDefaultCodeHandle = "ISO3166-1";

// The four columns of a code table, in table order (the search order).
struct CountryCodeTable {
    std::vector<std::string> names;
    std::vector<double> numeric;
    std::vector<std::string> alpha2;
    std::vector<std::string> alpha3;
};

// A code table is a RESULTS object whose first ResultsType value, as display
// text upper-cased, is exactly COUNTRYCODE, from the ObjectPool or else the
// data directory. Nothing is cached.
bool FindCodeTable(const std::string& handle, Object& table, std::string& message) {
    if (FindResultsObject(handle, "COUNTRYCODE", ResultsTypeMatch::IgnoreCase, table)) return true;
    message = "Could not find results object " + handle + " with ResultsType COUNTRYCODE";
    return false;
}

// The column of Codes, or null with its message.
const PropertyVector* CodesColumn(const PropertyTable& codes, const char* column, const std::string& handle,
                                  std::string& message) {
    const PropertyVector* found = codes.Find(column);
    if (found == nullptr) message = std::string("No ") + column + " column in Codes subtable of " + handle + ".";
    return found;
}

// The four lists of the code table under handle; table is written only on success.
bool ReadCountryCodes(const std::string& handle, CountryCodeTable& table, std::string& message) {
    Object object;
    if (!FindCodeTable(handle, object, message)) return false;
    const PropertyTable* codes = object.m_Subtables.Find("Codes");
    if (codes == nullptr) {
        message = "No Codes subtable in " + handle + ".";
        return false;
    }
    const PropertyVector* names = CodesColumn(*codes, "Name", handle, message);
    if (names == nullptr) return false;
    const PropertyVector* numeric = CodesColumn(*codes, "Numeric", handle, message);
    if (numeric == nullptr) return false;
    const PropertyVector* alpha2 = CodesColumn(*codes, "Alpha-2", handle, message);
    if (alpha2 == nullptr) return false;
    const PropertyVector* alpha3 = CodesColumn(*codes, "Alpha-3", handle, message);
    if (alpha3 == nullptr) return false;
    CountryCodeTable read{ToStringVector(*names), ToDoubleVector(*numeric), ToStringVector(*alpha2),
                          ToStringVector(*alpha3)};
    const std::size_t n = read.names.size();
    if (read.numeric.size() != n || read.alpha2.size() != n || read.alpha3.size() != n) {
        message = "Name, Numeric, Alpha-2, and Alpha-3 columns must have same size";
        return false;
    }
    table = std::move(read);
    return true;
}

// x truncated toward zero in decimal. Within the 32-bit range as IntToString
// writes it; beyond it without the 32-bit conversion, which would overflow:
// in whole digits below 1e21 (1e10 is 10000000000), above that in the
// shortest form that reads back (1e+300) so that the message stays short.
std::string TruncatedText(double x) {
    const double t = std::trunc(x);
    if (t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max()) {
        return IntToString(static_cast<int>(t));
    }
    char text[64];
    const auto end = std::fabs(t) < 1e21 ? std::to_chars(text, text + sizeof text, t, std::chars_format::fixed)
                                         : std::to_chars(text, text + sizeof text, t);
    return std::string(text, end.ptr);
}

using TextColumn = std::vector<std::string> CountryCodeTable::*;

// The text in column of the first row whose numeric code equals key.
bool NumberToText(const std::string& handle, double key, TextColumn column, std::string& result,
                  std::string& message) {
    CountryCodeTable table;
    if (!ReadCountryCodes(handle, table, message)) return false;
    for (std::size_t i = 0; i < table.numeric.size(); ++i) {
        if (table.numeric[i] == key) {
            result = (table.*column)[i];
            return true;
        }
    }
    message = TruncatedText(key) + " is not a recognized numeric country code";
    return false;
}

// The numeric code of the first row whose text in column, after normalise,
// equals the normalised key.
bool TextToNumber(const std::string& handle, const std::string& key, TextColumn column,
                  std::string (*normalise)(const std::string&), const char* notRecognized, double& result,
                  std::string& message) {
    CountryCodeTable table;
    if (!ReadCountryCodes(handle, table, message)) return false;
    const std::vector<std::string>& texts = table.*column;
    const std::string wanted = normalise(key);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (normalise(texts[i]) == wanted) {
            result = table.numeric[i];
            return true;
        }
    }
    message = key + notRecognized;
    return false;
}

// Codes match byte for byte.
std::string AsTyped(const std::string& text) { return text; }
// Names match ignoring the case of a-z and trailing blanks.
std::string NameKey(const std::string& text) { return TrimRight(ToUpper(text)); }

bool CountryNumToAlpha3(const std::string& handle, double key, std::string& result, std::string& message) {
    return NumberToText(handle, key, &CountryCodeTable::alpha3, result, message);
}
bool CountryNumToAlpha2(const std::string& handle, double key, std::string& result, std::string& message) {
    return NumberToText(handle, key, &CountryCodeTable::alpha2, result, message);
}
bool CountryNumToName(const std::string& handle, double key, std::string& result, std::string& message) {
    return NumberToText(handle, key, &CountryCodeTable::names, result, message);
}
bool CountryAlpha3ToNum(const std::string& handle, const std::string& key, double& result, std::string& message) {
    return TextToNumber(handle, key, &CountryCodeTable::alpha3, AsTyped, " is not a recognized Alpha-3 country code",
                        result, message);
}
bool CountryAlpha2ToNum(const std::string& handle, const std::string& key, double& result, std::string& message) {
    return TextToNumber(handle, key, &CountryCodeTable::alpha2, AsTyped, " is not a recognized Alpha-2 country code",
                        result, message);
}
bool CountryNameToNum(const std::string& handle, const std::string& key, double& result, std::string& message) {
    return TextToNumber(handle, key, &CountryCodeTable::names, NameKey, " is not a recognized country name", result,
                        message);
}

// CodeHandle: ISO3166-1 when Missing, else one text.
bool ReadCodeHandle(const HostValue* value, std::string& handle, std::string& message) {
    handle = kDefaultCodeHandle;
    if (IsMissing(value) || HostValueToString(value, handle)) return true;
    message = "Err: Could not convert CodeHandle to a string";
    return false;
}

using NumberLookup = bool (*)(const std::string&, double, std::string&, std::string&);
using TextLookup = bool (*)(const std::string&, const std::string&, double&, std::string&);

HostValue* AnswerNumberLookup(const HostValue* numeric, const HostValue* codeHandle, NumberLookup lookup) {
    return AnswerCell([&](std::string& message) -> HostResult {
        double key = 0.0;
        if (!HostValueToDouble(numeric, key)) {
            message = "Err: Could not convert Numeric to a float";
            return nullptr;
        }
        std::string handle, result;
        if (!ReadCodeHandle(codeHandle, handle, message) || !lookup(handle, key, result, message)) return nullptr;
        return NewHostString(result);
    });
}

HostValue* AnswerTextLookup(const HostValue* text, const HostValue* codeHandle, const char* unreadable,
                            TextLookup lookup) {
    return AnswerCell([&](std::string& message) -> HostResult {
        std::string key;
        if (!HostValueToString(text, key)) {
            message = unreadable;
            return nullptr;
        }
        std::string handle;
        double result = 0.0;
        if (!ReadCodeHandle(codeHandle, handle, message) || !lookup(handle, key, result, message)) return nullptr;
        return NewHostNumber(result);
    });
}

}  // namespace

OMBRY_EXPORT HostValue* xlCountryNumToAlpha3(HostValue* numeric, HostValue* codeHandle) {
    return AnswerNumberLookup(numeric, codeHandle, CountryNumToAlpha3);
}

OMBRY_EXPORT HostValue* xlCountryNumToAlpha2(HostValue* numeric, HostValue* codeHandle) {
    return AnswerNumberLookup(numeric, codeHandle, CountryNumToAlpha2);
}

OMBRY_EXPORT HostValue* xlCountryNumToName(HostValue* numeric, HostValue* codeHandle) {
    return AnswerNumberLookup(numeric, codeHandle, CountryNumToName);
}

OMBRY_EXPORT HostValue* xlCountryAlpha3ToNum(HostValue* alpha3, HostValue* codeHandle) {
    return AnswerTextLookup(alpha3, codeHandle, "Err: Could not convert Alpha3 to a string", CountryAlpha3ToNum);
}

OMBRY_EXPORT HostValue* xlCountryAlpha2ToNum(HostValue* alpha2, HostValue* codeHandle) {
    return AnswerTextLookup(alpha2, codeHandle, "Err: Could not convert Alpha2 to a string", CountryAlpha2ToNum);
}

OMBRY_EXPORT HostValue* xlCountryNameToNum(HostValue* name, HostValue* codeHandle) {
    return AnswerTextLookup(name, codeHandle, "Err: Could not convert Name to a string", CountryNameToNum);
}
