// The host's side of the call-back: registration of worksheet functions,
// deletion of their names, the add-in's own file name, coercion of
// references and values, release of lent values, and alerts.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/evaluator.h"
#include "host/host_values.h"
#include "xll/xll.h"

// The most arguments a registered worksheet function may take.
inline constexpr std::size_t kMaxFunctionArguments = 30;
// The sheet identifier carried by the Ref records the host passes.
inline constexpr std::uint32_t kHostSheetId = 1;

// One registered row, as the add-in gave it.
struct RegisteredFunction {
    std::string procedure;
    std::string typeText;
    std::string worksheetName;
    std::string argumentText;
    std::string macroType;
    std::string category;
    std::string shortcut;
    std::string helpTopic;
    std::string functionHelp;
    std::vector<std::string> argumentHelps;
    std::size_t argumentCount = 0;  // one per "R" after the first in the type text
    bool isVolatile = false;        // the type text ends in "!"
    void* address = nullptr;        // the exported procedure; null when unavailable
    std::string problem;            // why the row is unavailable

    bool Available() const { return address != nullptr; }
};

// Finds an exported procedure of the add-in by name; null when there is none.
using ProcedureResolver = std::function<void*(const std::string&)>;

// Argument count and volatility of a type text of "R"s with an optional
// trailing "!"; false for any other text.
bool ParseTypeText(std::string_view typeText, std::size_t& argumentCount, bool& isVolatile);

class HostDispatcher {
public:
    // addInFileName is what the add-in gets when it asks for its own file
    // name; alerts receives alert texts, warnings the host's complaints about
    // the add-in's calls.
    HostDispatcher(std::string addInFileName, ProcedureResolver resolver, std::ostream& alerts,
                   std::ostream& warnings);

    // Answers one call-back; kHostCallSuccess or kHostCallFailed.
    int Call(int function, HostValue* result, int count, HostValue* const* args);

    // Registered rows in registration order.
    const std::vector<RegisteredFunction>& Functions() const { return m_Functions; }
    // Index of the row with this worksheet name, without regard to case.
    std::optional<std::size_t> Find(std::string_view worksheetName) const;

    // The sheet that answers coercions of references; null outside a call.
    void SetSheet(const CellReader* sheet) { m_Sheet = sheet; }

    const HostValueStore& Store() const { return m_Store; }
    HostValueStore& Store() { return m_Store; }
    // Release requests that named a value the host did not hold.
    std::size_t BadReleases() const { return m_BadReleases; }

private:
    int Free(int count, HostValue* const* args);
    int Coerce(HostValue* result, int count, HostValue* const* args);
    int GetName(HostValue* result, int count);
    int Register(HostValue* result, int count, HostValue* const* args);
    int SetName(int count, HostValue* const* args);
    int Alert(int count, HostValue* const* args);
    // The cells a coercion converts: those of a reference on the sheet, or
    // of a value's record; false when there are none.
    bool CellsOf(const HostValue& source, CellBlock& cells) const;
    // Sorts m_ByName again after the rows changed.
    void IndexNames();

    std::string m_AddInFileName;
    ProcedureResolver m_Resolver;
    std::ostream& m_Alerts;
    std::ostream& m_Warnings;
    std::vector<RegisteredFunction> m_Functions;
    std::vector<std::size_t> m_ByName;  // the rows by worksheet name, ignoring case
    mutable std::size_t m_LastFound = 0;  // the row Find found last
    HostValueStore m_Store;
    const CellReader* m_Sheet = nullptr;
    CellBlock m_Coerced;  // the cells of the coercion under way, its storage kept for the next
    std::size_t m_BadReleases = 0;
};

// The dispatcher the exported call-back forms reach while this object lives.
// Only one is active at a time; the call-backs fail when none is.
class ActiveHost {
public:
    explicit ActiveHost(HostDispatcher& host);
    ~ActiveHost();
    ActiveHost(const ActiveHost&) = delete;
    ActiveHost& operator=(const ActiveHost&) = delete;
};

// Lets a sheet answer coercions for the length of one worksheet call.
class SheetScope {
public:
    SheetScope(HostDispatcher& host, const CellReader& sheet) : m_Host(host) { m_Host.SetSheet(&sheet); }
    ~SheetScope() { m_Host.SetSheet(nullptr); }
    SheetScope(const SheetScope&) = delete;
    SheetScope& operator=(const SheetScope&) = delete;

private:
    HostDispatcher& m_Host;
};

// The two call-back forms, exported from the program under the names the
// add-in looks for (kHostCallbackVName, kHostCallbackArrayName).
extern "C" int OmbryHostCallbackV(int function, HostValue* result, int count, ...);
extern "C" int OmbryHostCallbackArray(int function, HostValue* result, int count, HostValue** args);
