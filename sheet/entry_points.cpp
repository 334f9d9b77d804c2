// The add-in's entry points: registration with the host, the add-in manager's
// questions, the release of results, and the version function.
#include <string>
#include <vector>

#include "sheet/answer.h"
#include "sheet/registration_table.h"
#include "sheet/sheet.h"
#include "xll/callback.h"

namespace {

// A Str record owning a counted copy of a text, freed with the record.
class CountedText {
public:
    explicit CountedText(const std::string& text) {
        m_Record.val.str = MakeHostString(text);
        m_Record.type = kHostStr;
    }
    ~CountedText() { FreeHostString(m_Record.val.str); }
    // A copy would hold the same text pointer, and both destructors would free it.
    CountedText(const CountedText&) = delete;
    CountedText& operator=(const CountedText&) = delete;
    HostValue* Record() { return &m_Record; }

private:
    HostValue m_Record{};
};

HostValue NilRecord() {
    HostValue record{};
    record.type = kHostNil;
    return record;
}

// The host reads the text during the call; message frees it on return.
void Alert(const std::string& text) {
    CountedText message(text);
    HostValue style{};
    style.type = kHostInt;
    style.val.w = 2;
    HostCall(kHostFnAlert, nullptr, 2, message.Record(), &style);
}

}  // namespace

// Registers one row of the table and tells whether the host accepted it; an index past the end
// gives false.
bool RegisterFunctionRow(std::size_t index) {
    if (index >= kRegistrationTable.size()) return false;
    const RegistrationRow& row = kRegistrationTable[index];
    HostValue fileName = NilRecord();
    // Without the add-in's own file name the host cannot bind the row.
    if (HostCall(kHostFnGetName, &fileName, 0) != kHostCallSuccess) return false;
    // A successful call may still deliver something other than a text. The record is the host's
    // all the same and goes back to it before leaving.
    if (HostBaseType(fileName) != kHostStr) {
        HostCall(kHostFnFree, nullptr, 1, &fileName);
        return false;
    }
    const std::size_t texts = RowTextCount(row);
    // Held by pointer so that the record addresses collected in args stay valid while the vector
    // grows.
    std::vector<std::unique_ptr<CountedText>> copies;
    std::vector<HostValue*> args{&fileName};
    for (std::size_t slot = 0; slot < texts; ++slot) {
        copies.push_back(std::make_unique<CountedText>(row[slot]));
        args.push_back(copies.back()->Record());
    }
    // Starts as Nil so that the release below has a well-formed record even when the host was
    // never asked to register.
    HostValue result = NilRecord();
    bool registered = false;
    // A row needs the file name and at least its first five texts.
    if (args.size() >= 6) {
        registered = HostCallArray(kHostFnRegister, &result, static_cast<int>(args.size()), args.data()) ==
                     kHostCallSuccess;
    }
    copies.clear();
    // Both records were filled by the host and are released by it, unlike the copies above, which
    // free their own texts. This must follow the registration, because args points at fileName.
    HostCall(kHostFnFree, nullptr, 2, &fileName, &result);
    return registered;
}

// Slot 2 of a row is the worksheet name. Setting a name without a value deletes it.
bool UnregisterFunctionRow(std::size_t index) {
    if (index >= kRegistrationTable.size()) return false;
    CountedText name(kRegistrationTable[index][2]);
    return HostCall(kHostFnSetName, nullptr, 1, name.Record()) == kHostCallSuccess;
}

int AfterOpenHook() { return 1; }

OMBRY_EXPORT int xlAutoOpen() {
    return AnswerEntry(1, [] {
        // The result of each row is ignored, so one that fails does not keep the others from being
        // registered.
        for (std::size_t i = 0; i < kRegistrationTable.size(); ++i) RegisterFunctionRow(i);
        return AfterOpenHook();
    });
}

OMBRY_EXPORT int xlAutoClose() {
    return AnswerEntry(1, [] {
        for (std::size_t i = 0; i < kRegistrationTable.size(); ++i) UnregisterFunctionRow(i);
        return 1;
    });
}

OMBRY_EXPORT int xlAutoAdd() {
    return AnswerEntry(1, [] {
        Alert(std::string(kVersionText) + " has been loaded.");
        return 1;
    });
}

OMBRY_EXPORT int xlAutoRemove() {
    return AnswerEntry(1, [] {
        Alert(std::string(kVersionText) + " has been removed.");
        return 1;
    });
}

// Functions are never registered on demand.
OMBRY_EXPORT HostValue* xlAutoRegister(HostValue*) { return nullptr; }

// Takes back the results that the entry points gave up with release().
OMBRY_EXPORT void xlAutoFree(HostValue* value) { HostValueDeleter()(value); }

OMBRY_EXPORT HostValue* xlAddInManagerInfo(HostValue* action) {
    try {
        // The host may send the 1 as a Num or an Int. The type is tested before the value is read,
        // and any other request, a null pointer included, gets #VALUE!.
        const bool longName = action != nullptr &&
                              ((action->type == kHostNum && action->val.num == 1.0) ||
                               (action->type == kHostInt && action->val.w == 1));
        return (longName ? NewHostString(kAddInName) : NewHostError(kHostErrValue)).release();
    } catch (...) {
        // A C++ exception must not pass into the host, so a failure becomes a null result.
        return nullptr;
    }
}

OMBRY_EXPORT HostValue* xlOmbry() {
    return AnswerCell([](std::string&) { return NewHostString(kVersionText); });
}
