// Extra info read by declaration. A method lists its positional elements and
// its keys, each with a setter, and Read walks the elements in order:
//
//   return ExtraInfoReader()
//       .Key("TENSION", PositiveNumber(m_Tension, "Tension <= 0.0"))
//       .Key("MAXITS", WholeNumber(m_MaxIts, {AtLeast(0, ThenValue("Negative MaxIts: "))},
//                                  ThenValue("Problem parsing value of MaxIts extra info element :")))
//       .Key("FITCHILDHOOD", Flag(m_FitChildhood))
//       .Key("KERNEL", Text(m_KernelName))
//       .Read(m_ExtraInfo, err);
//
// Each .Position(setter) takes the next element by position, whatever its
// form (a number, a quoted handle, "P=total"); the elements after the
// positions are KEY=value texts when the reader has keys and are ignored when
// it has none. The first failure ends the reading; settings made by earlier
// elements stay. Setters hold references to their targets: a reader lives no
// longer than the object it fills.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/property_value.h"

// One element as a setter sees it.
struct ExtraInfoElement {
    PropertyValue stored;  // as parsed from the build-method string
    std::string text;      // stored.ToString(): a number in its default form, a text unquoted
    std::string key;       // upper-cased; empty for a positional element
    std::string value;     // the text after "="; the whole text for a positional element
};

// A failure message: a fixed text, optionally followed by the element's value
// or its whole text and a closing text.
class ExtraInfoMessage {
public:
    enum class Tail { Nothing, Value, Element };
    ExtraInfoMessage(const char* text) : m_Before(text) {}
    ExtraInfoMessage(std::string text) : m_Before(std::move(text)) {}
    ExtraInfoMessage(std::string before, Tail tail, std::string after = "")
        : m_Before(std::move(before)), m_Tail(tail), m_After(std::move(after)) {}

    std::string For(const ExtraInfoElement& element) const;

private:
    std::string m_Before;
    Tail m_Tail = Tail::Nothing;
    std::string m_After;
};

// before + the value text (+ after), e.g. ThenValue("Negative MaxIts: ").
ExtraInfoMessage ThenValue(std::string before, std::string after = "");
// before + the element's whole text (+ after).
ExtraInfoMessage ThenElement(std::string before, std::string after = "");
// "Problem parsing value of extra info element :" + the element's text.
ExtraInfoMessage NotANumberMessage();
// "Problem parsing value of " + name + " extra info element :" + the value:
// the message of a key whose value is not a number, naming the key as given.
ExtraInfoMessage ValueNotANumber(const std::string& name);

// A rule a number must keep, with the message when it does not.
struct NumberCheck {
    std::function<bool(double)> holds;
    ExtraInfoMessage otherwise;
};
NumberCheck AtLeast(double bound, ExtraInfoMessage otherwise);
NumberCheck Above(double bound, ExtraInfoMessage otherwise);
NumberCheck AtMost(double bound, ExtraInfoMessage otherwise);
NumberCheck Below(double bound, ExtraInfoMessage otherwise);

// What an element sets. takesNumber marks a value that must be a number.
struct ExtraInfoSetter {
    std::function<bool(const ExtraInfoElement&, std::string&)> apply;
    bool takesNumber = false;
};

// Typed parsers. Numbers are read with ParseDouble (the whole text, finite);
// a value that is not one fails with notNumber. The checks run in order on
// the number as it will be stored.
ExtraInfoSetter Number(double& target, std::vector<NumberCheck> checks = {},
                       ExtraInfoMessage notNumber = NotANumberMessage());
// A number handed to apply, which may refuse it with its own message.
ExtraInfoSetter Number(std::function<bool(double, std::string&)> apply,
                       ExtraInfoMessage notNumber = NotANumberMessage());
// A number greater than 0.
ExtraInfoSetter PositiveNumber(double& target, ExtraInfoMessage notPositive,
                               ExtraInfoMessage notNumber = NotANumberMessage());
// A number truncated toward zero and checked. Into an int, a whole number
// beyond the int range after the checks is kept at the range's end, for the
// user of the value to refuse as too large.
ExtraInfoSetter WholeNumber(int& target, std::vector<NumberCheck> checks,
                            ExtraInfoMessage notNumber = NotANumberMessage());
ExtraInfoSetter WholeNumber(double& target, std::vector<NumberCheck> checks,
                            ExtraInfoMessage notNumber = NotANumberMessage());
// Any number; true when it is not 0.
ExtraInfoSetter Flag(bool& target, ExtraInfoMessage notNumber = NotANumberMessage());
// The value as written.
ExtraInfoSetter Text(std::string& target);
ExtraInfoSetter Text(std::function<bool(const std::string&, std::string&)> apply);

// setter, then done() once it has succeeded: for a setting that clears or
// limits another.
ExtraInfoSetter AndThen(ExtraInfoSetter setter, std::function<void()> done);

// A flat number or the handle of an object: a value that reads as a number is
// the number (checked), any other text the handle.
struct HandleOrNumberValue {
    bool isNumber = false;
    double number = 0.0;
    std::string handle;
};
ExtraInfoSetter HandleOrNumber(HandleOrNumberValue& target, std::vector<NumberCheck> checks = {});

// A "|"-separated list of numbers: fails with "No " + plural + " specified
// in string " + text or "Problem converting " + item + " " + piece + " to a
// float"; values is replaced only on success.
bool ParseNumberList(const std::string& text, const std::string& plural, const std::string& item,
                     std::vector<double>& values, std::string& err);
// A KNOTS value: "|"-separated numbers that never decrease (equal ones
// allowed). Fails with "No knots specified in string " + text, "Problem
// converting knot point " + piece + " to a float" or "Knots must be not
// decreasing"; knots is replaced only on success.
bool ParseKnotList(const std::string& text, std::vector<double>& knots, std::string& err);
// A PARAMS value: count "|"-separated numbers. Fails with "No parameters
// specified in string " + text, "Problem converting parameter " + piece +
// " to a float" or "String " + text + " does not specify " + count + "
// values"; values is replaced only on success.
bool ParseParameterList(const std::string& text, std::size_t count, std::vector<double>& values, std::string& err);

class ExtraInfoReader {
public:
    // The next positional element.
    ExtraInfoReader& Position(ExtraInfoSetter setter);
    // A key, compared with the element's key upper-cased.
    ExtraInfoReader& Key(std::string key, ExtraInfoSetter setter);
    // Every value must be a number, checked before the key is looked up, except
    // the values of keys whose setters take a text: "ZZ=abc" then fails as not
    // a number, "ZZ=1" as an unknown key.
    ExtraInfoReader& NumbersBeforeKeys();
    // Replaces "Unknown parameter in extra info element " + the element's text.
    ExtraInfoReader& UnknownKey(ExtraInfoMessage message);

    // An element that does not split at "=" into exactly two pieces fails with
    // "Problem parsing extra info element:" + its text.
    bool Read(const std::vector<PropertyValue>& elements, std::string& err) const;

private:
    struct KeyEntry {
        std::string key;
        ExtraInfoSetter setter;
    };
    const KeyEntry* Find(const std::string& key) const;
    bool ReadKeyed(ExtraInfoElement& element, std::string& err) const;

    std::vector<ExtraInfoSetter> m_Positions;
    std::vector<KeyEntry> m_Keys;
    bool m_NumbersBeforeKeys = false;
    ExtraInfoMessage m_UnknownKey{"Unknown parameter in extra info element ", ExtraInfoMessage::Tail::Element};
};
