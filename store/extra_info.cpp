/*
 * Turns declared positions and keys into actions on a method's settings. Read makes an
 * ExtraInfoElement of each stored value and hands it to the positional setter of the same index
 * or, past the positions, to ReadKeyed, which splits it, looks the key up and calls that setter.
 * Setters are closures over a reference to their target; the numeric ones go through ReadNumber,
 * which parses, truncates if asked, and runs the checks. A failure travels back as false with err
 * filled in, and nothing already set is undone.
 */
#include "store/extra_info.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "store/build_method.h"
#include "store/text.h"

// For the element "MAXITS=-3", a Value tail adds "-3" and an Element tail adds "MAXITS=-3".
std::string ExtraInfoMessage::For(const ExtraInfoElement& element) const {
    switch (m_Tail) {
    case Tail::Value: return m_Before + element.value + m_After;
    case Tail::Element: return m_Before + element.text + m_After;
    case Tail::Nothing: break;
    }
    return m_Before + m_After;
}

ExtraInfoMessage ThenValue(std::string before, std::string after) {
    return {std::move(before), ExtraInfoMessage::Tail::Value, std::move(after)};
}

ExtraInfoMessage ThenElement(std::string before, std::string after) {
    return {std::move(before), ExtraInfoMessage::Tail::Element, std::move(after)};
}

ExtraInfoMessage NotANumberMessage() { return ThenElement("Problem parsing value of extra info element :"); }

ExtraInfoMessage ValueNotANumber(const std::string& name) {
    return ThenValue("Problem parsing value of " + name + " extra info element :");
}

NumberCheck AtLeast(double bound, ExtraInfoMessage otherwise) {
    // The bound is copied into the closure, since the check is run long after this call has
    // returned. The bound itself passes here, unlike in Above.
    return {[bound](double x) { return x >= bound; }, std::move(otherwise)};
}
NumberCheck Above(double bound, ExtraInfoMessage otherwise) {
    return {[bound](double x) { return x > bound; }, std::move(otherwise)};
}
NumberCheck AtMost(double bound, ExtraInfoMessage otherwise) {
    return {[bound](double x) { return x <= bound; }, std::move(otherwise)};
}
NumberCheck Below(double bound, ExtraInfoMessage otherwise) {
    return {[bound](double x) { return x < bound; }, std::move(otherwise)};
}

namespace {

// The element's value as a number, truncated toward zero when whole, that
// keeps every check; else the first failing message.
bool ReadNumber(const ExtraInfoElement& element, const std::vector<NumberCheck>& checks,
                const ExtraInfoMessage& notNumber, bool whole, double& out, std::string& err) {
    double x = 0.0;
    if (!ParseDouble(element.value, x)) {
        err = notNumber.For(element);
        return false;
    }
    // Truncation comes before the checks, so they judge the number that will be stored: -0.5
    // becomes zero and passes AtLeast(0), while 0.9 becomes 0 and fails Above(0).
    if (whole) x = std::trunc(x);
    for (const NumberCheck& check : checks) {
        if (!check.holds(x)) {
            err = check.otherwise.For(element);
            return false;
        }
    }
    // Written last, so a refused number leaves the target as it was.
    out = x;
    return true;
}

}  // namespace

ExtraInfoSetter Number(double& target, std::vector<NumberCheck> checks, ExtraInfoMessage notNumber) {
    // The target is held by reference and must outlive the setter; checks and message are moved
    // in, so the setter owns them.
    return {[&target, checks = std::move(checks), notNumber = std::move(notNumber)](
                const ExtraInfoElement& e, std::string& err) {
                return ReadNumber(e, checks, notNumber, false, target, err);
            },
            true};
}

ExtraInfoSetter Number(std::function<bool(double, std::string&)> apply, ExtraInfoMessage notNumber) {
    return {[apply = std::move(apply), notNumber = std::move(notNumber)](const ExtraInfoElement& e,
                                                                         std::string& err) {
                double x = 0.0;
                // apply runs only once the text has parsed, so it never sees a leftover x.
                return ReadNumber(e, {}, notNumber, false, x, err) && apply(x, err);
            },
            true};
}

ExtraInfoSetter PositiveNumber(double& target, ExtraInfoMessage notPositive, ExtraInfoMessage notNumber) {
    return Number(target, {Above(0.0, std::move(notPositive))}, std::move(notNumber));
}

ExtraInfoSetter WholeNumber(int& target, std::vector<NumberCheck> checks, ExtraInfoMessage notNumber) {
    return {[&target, checks = std::move(checks), notNumber = std::move(notNumber)](
                const ExtraInfoElement& e, std::string& err) {
                double x = 0.0;
                if (!ReadNumber(e, checks, notNumber, true, x, err)) return false;
                // Casting a double outside the int range is undefined, so the value is limited
                // first: 3e9 is stored as 2147483647. The checks have already seen 3e9 itself, so
                // an AtMost check can still refuse it.
                constexpr double kLeast = std::numeric_limits<int>::min();
                constexpr double kMost = std::numeric_limits<int>::max();
                target = static_cast<int>(std::min(std::max(x, kLeast), kMost));
                return true;
            },
            true};
}

ExtraInfoSetter WholeNumber(double& target, std::vector<NumberCheck> checks, ExtraInfoMessage notNumber) {
    return {[&target, checks = std::move(checks), notNumber = std::move(notNumber)](
                const ExtraInfoElement& e, std::string& err) {
                return ReadNumber(e, checks, notNumber, true, target, err);
            },
            true};
}

ExtraInfoSetter Flag(bool& target, ExtraInfoMessage notNumber) {
    return Number([&target](double x, std::string&) {
        // Any number other than zero switches the flag on, 0.5 and -1 included; a word such as
        // "yes" fails as not a number.
        target = x != 0.0;
        return true;
    }, std::move(notNumber));
}

ExtraInfoSetter Text(std::string& target) {
    // takesNumber stays false, which exempts the key from the early number test in ReadKeyed.
    return {[&target](const ExtraInfoElement& e, std::string&) {
        target = e.value;
        return true;
    }};
}

ExtraInfoSetter Text(std::function<bool(const std::string&, std::string&)> apply) {
    return {[apply = std::move(apply)](const ExtraInfoElement& e, std::string& err) { return apply(e.value, err); }};
}

ExtraInfoSetter AndThen(ExtraInfoSetter setter, std::function<void()> done) {
    // The flag has to be carried over to the new setter; otherwise a wrapped number key would be
    // treated as a text key under NumbersBeforeKeys.
    const bool takesNumber = setter.takesNumber;
    return {[apply = std::move(setter.apply), done = std::move(done)](const ExtraInfoElement& e, std::string& err) {
                if (!apply(e, err)) return false;
                done();
                return true;
            },
            takesNumber};
}

ExtraInfoSetter HandleOrNumber(HandleOrNumberValue& target, std::vector<NumberCheck> checks) {
    return {[&target, checks = std::move(checks)](const ExtraInfoElement& e, std::string& err) {
        double x = 0.0;
        // A text that does not parse is a valid handle here, not an error, so this setter does not
        // claim takesNumber. Only the member that isNumber points to is updated; the other keeps
        // its earlier content.
        if (!ParseDouble(e.value, x)) {
            target.isNumber = false;
            target.handle = e.value;
            return true;
        }
        if (!ReadNumber(e, checks, NotANumberMessage(), false, x, err)) return false;
        target.isNumber = true;
        target.number = x;
        return true;
    }};
}

namespace {

// The pieces of a "|"-separated list, each a number that accept (given the
// numbers before it) may refuse with its own message.
template <class Accept>
bool ReadNumberList(const std::string& text, const std::string& plural, const std::string& item,
                    std::vector<double>& values, std::string& err, Accept&& accept) {
    const std::vector<std::string> pieces = Split(text, '|');
    if (pieces.empty()) {
        err = "No " + plural + " specified in string " + text;
        return false;
    }
    // Collected apart from values, so a bad piece in the middle leaves the caller's list
    // untouched.
    std::vector<double> numbers;
    for (const std::string& piece : pieces) {
        double number = 0.0;
        if (!ParseDouble(piece, number)) {
            err = "Problem converting " + item + " " + piece + " to a float";
            return false;
        }
        // Asked before the number is appended, so accept sees just the earlier ones.
        if (!accept(numbers, number, err)) return false;
        numbers.push_back(number);
    }
    values = std::move(numbers);
    return true;
}

}  // namespace

bool ParseNumberList(const std::string& text, const std::string& plural, const std::string& item,
                     std::vector<double>& values, std::string& err) {
    return ReadNumberList(text, plural, item, values, err,
                          [](const std::vector<double>&, double, std::string&) { return true; });
}

bool ParseKnotList(const std::string& text, std::vector<double>& knots, std::string& err) {
    return ReadNumberList(text, "knots", "knot point", knots, err,
                          [](const std::vector<double>& before, double knot, std::string& e) {
                              // The empty test must come first, as back() on an empty vector is
                              // undefined. Comparing with the last knot is enough because the
                              // earlier ones are already in order: "1|2|2|5" passes, "1|3|2" stops
                              // at the final 2.
                              if (before.empty() || knot >= before.back()) return true;
                              e = "Knots must be not decreasing";
                              return false;
                          });
}

bool ParseParameterList(const std::string& text, std::size_t count, std::vector<double>& values, std::string& err) {
    // ParseNumberList replaces its target before the count is known, so it gets a local list:
    // "1|2" with count 3 fails and values stays unchanged.
    std::vector<double> numbers;
    if (!ParseNumberList(text, "parameters", "parameter", numbers, err)) return false;
    if (numbers.size() != count) {
        err = "String " + text + " does not specify " + std::to_string(count) + " values";
        return false;
    }
    values = std::move(numbers);
    return true;
}

ExtraInfoReader& ExtraInfoReader::Position(ExtraInfoSetter setter) {
    // The order of the Position calls is the order of the elements: the first call serves element
    // 0.
    m_Positions.push_back(std::move(setter));
    return *this;
}

ExtraInfoReader& ExtraInfoReader::Key(std::string key, ExtraInfoSetter setter) {
    // Upper-cased once here, because Find compares exactly. If a key is declared twice, the first
    // entry is the one found.
    m_Keys.push_back({ToUpper(key), std::move(setter)});
    return *this;
}

ExtraInfoReader& ExtraInfoReader::NumbersBeforeKeys() {
    // Read consults this flag later, so it may be set before or after the Key calls.
    m_NumbersBeforeKeys = true;
    return *this;
}

ExtraInfoReader& ExtraInfoReader::UnknownKey(ExtraInfoMessage message) {
    m_UnknownKey = std::move(message);
    return *this;
}

const ExtraInfoReader::KeyEntry* ExtraInfoReader::Find(const std::string& key) const {
    for (const KeyEntry& entry : m_Keys) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

bool ExtraInfoReader::ReadKeyed(ExtraInfoElement& element, std::string& err) const {
    // Fills key and value, which the lookup and the messages below depend on.
    if (!SplitExtraInfoElement(element.stored, element.key, element.value, err)) return false;
    const KeyEntry* entry = Find(element.key);
    double x = 0.0;
    // With this mode on, a bad number under a number key gets the general message here, before the
    // setter could give its own. x is thrown away; the setter parses the value again.
    if (m_NumbersBeforeKeys && (entry == nullptr || entry->setter.takesNumber) && !ParseDouble(element.value, x)) {
        err = NotANumberMessage().For(element);
        return false;
    }
    if (entry == nullptr) {
        err = m_UnknownKey.For(element);
        return false;
    }
    return entry->setter.apply(element, err);
}

bool ExtraInfoReader::Read(const std::vector<PropertyValue>& elements, std::string& err) const {
    // With fewer elements than positions, the remaining setters are not called, their targets keep
    // their values, and the result is still true.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        ExtraInfoElement element{elements[i], elements[i].ToString(), "", ""};
        if (i < m_Positions.size()) {
            // A positional element is not split, so "P=total" reaches its setter whole.
            element.value = element.text;
            if (!m_Positions[i].apply(element, err)) return false;
        } else if (m_Keys.empty()) {
            // Without keys, the elements after the positions are not even parsed, so malformed
            // ones cause no failure.
            return true;
        } else if (!ReadKeyed(element, err)) {
            return false;
        }
    }
    return true;
}
