// A host for unit tests of the worksheet layer: it answers the add-in's
// call-backs, records every call, serves references to cell blocks, and
// counts the coerced copies it hands out so tests can prove their release.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "xll/xll.h"

struct FakeCall {
    int function;
    int count;
    std::vector<std::string> texts;  // the text of each Str argument ("" for others)
    std::vector<std::uint16_t> types;
};

class FakeHost {
public:
    static FakeHost& Instance();

    // Forget all calls, ranges and switches.
    void Reset();
    // A Ref record naming a block of cells (rows of cell records).
    HostValue Range(const std::vector<std::vector<HostValue>>& rows);

    int Answer(int function, HostValue* result, int count, HostValue** args);

    std::vector<FakeCall> calls;
    int outstandingCopies = 0;   // coerced copies not yet released
    bool failGetName = false;    // answer the file-name request with failure
    bool coerceWrongType = false;  // hand out a copy of another type than asked

private:
    int Coerce(HostValue* result, HostValue* source, std::uint16_t wanted);
    void Release(HostValue& value);
    std::vector<std::vector<std::vector<HostValue>>> m_Ranges;
};

// Cell records for building ranges; texts are owned by the fake host.
HostValue CellNum(double x);
HostValue CellText(const std::string& text);
HostValue CellBool(bool b);
HostValue CellNil();
HostValue CellErr(std::int16_t code);
HostValue CellMissing();
HostValue CellInt(std::int16_t w);
// The text of a Str record (counted).
std::string TextOf(const HostValue& value);

extern "C" void xlAutoFree(HostValue*);

// Readers of the records the add-in's worksheet procedures return, and
// callers of the procedures, for the tests of the worksheet layer.
namespace fake_host {

struct ReturnedCell {
    std::uint16_t type = 0;  // base type
    double num = 0;          // of a Num cell
    std::string text;        // of a Str cell
    bool operator==(const ReturnedCell&) const = default;
};

// A result: an array's shape and cells row by row, or one cell (1 x 1).
struct Returned {
    std::uint16_t type = 0;  // base type of the record
    int rows = 1;
    int columns = 1;
    std::vector<ReturnedCell> cells;
    const ReturnedCell& At(int r, int c) const { return cells.at(static_cast<std::size_t>(r * columns + c)); }
    std::string Text() const { return cells.empty() ? "" : cells[0].text; }
    double Num() const { return cells.empty() || type != kHostNum ? std::nan("") : cells[0].num; }
};

// Copies a result record into plain values, expects it marked for release
// and hands it back to xlAutoFree as the host does. A null result is a test
// failure and reads as nothing (no cells, type 0). The readers below all
// take their record this way.
Returned Take(HostValue* result);
// The number of a Num result; expects that type.
double NumberOf(const Returned& returned);
// The text of a Str result; expects that type.
std::string TextOfReturned(const Returned& returned);
// The text of a Str result, "<not a text>" for any other ("" for none).
std::string TakeText(HostValue* result);
// A result as text: an array as {a, b; c, d} (rows by semicolons) of cells
// as ShowCell writes them, a single text as it is (messages), anything else
// as its cell.
std::string Show(HostValue* result);
// A cell as text: numbers in %.17g, texts in double quotes, "nil" for Nil.
std::string ShowCell(const ReturnedCell& cell);

// Calls a worksheet procedure of count record arguments with values, those
// left out Missing, and gives its result record.
template <std::size_t count, class Procedure>
HostValue* CallPadded(Procedure procedure, std::vector<HostValue> values) {
    values.resize(count, CellMissing());
    std::array<HostValue*, count> p{};
    for (std::size_t k = 0; k < count; ++k) p[k] = &values[k];
    return std::apply(procedure, p);
}

// An argument of a table of cases: it makes a fresh record when the case runs.
using Arg = std::function<HostValue()>;

// Calls with up to count arguments (those left out Missing) and shows the
// result as Show does.
template <std::size_t count, class Procedure>
std::string ShowCall(Procedure procedure, const std::vector<Arg>& arguments) {
    std::vector<HostValue> values;
    for (std::size_t k = 0; k < count && k < arguments.size(); ++k) values.push_back(arguments[k]());
    return Show(CallPadded<count>(procedure, std::move(values)));
}

// The makers of such arguments.
namespace args {
Arg Num(double x);
Arg Text(std::string s);
Arg Bool(bool b);
Arg Missing();
Arg Error();  // #N/A
// A reference to a block of cells.
Arg Range(std::vector<std::vector<HostValue>> rows);
}  // namespace args

}  // namespace fake_host
