// A host for unit tests of the worksheet layer: it answers the add-in's
// call-backs, records every call, serves references to cell blocks, and
// counts the coerced copies it hands out so tests can prove their release.
#pragma once

#include <string>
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
