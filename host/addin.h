// The add-in library as the host sees it: its entry points, found by name
// in the loaded library, and its registered worksheet functions, called with
// host value records.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dispatcher.h"
#include "host/evaluator.h"
#include "xll/xll.h"

// A loaded add-in; unloaded when the object goes.
class AddIn {
public:
    // Loads the library at path and finds xlAutoOpen, xlAutoClose and
    // xlAutoFree; empty, with a message, when it cannot.
    static std::optional<AddIn> Load(const std::string& path, std::string& message);

    // The library's absolute path.
    const std::string& Path() const { return m_Path; }
    // An exported symbol; null when there is none.
    void* Find(const std::string& symbol) const;

    int AutoOpen() const { return m_AutoOpen(); }
    int AutoClose() const { return m_AutoClose(); }
    void AutoFree(HostValue* value) const { m_AutoFree(value); }

private:
    struct Closer {
        void operator()(void* handle) const noexcept;
    };
    // The entry points use the add-in's calling convention (stdcall on Windows).
    using IntEntry = int(OMBRY_STDCALL*)();
    using FreeEntry = void(OMBRY_STDCALL*)(HostValue*);

    AddIn() = default;

    std::unique_ptr<void, Closer> m_Handle;
    std::string m_Path;
    IntEntry m_AutoOpen = nullptr;
    IntEntry m_AutoClose = nullptr;
    FreeEntry m_AutoFree = nullptr;
};

// Calls an exported worksheet procedure that takes count records, args[0]
// to args[count - 1]; at most kMaxFunctionArguments of them.
HostValue* InvokeProcedure(void* address, HostValue* const* args, std::size_t count);
inline HostValue* InvokeProcedure(void* address, const std::vector<HostValue*>& args) {
    return InvokeProcedure(address, args.data(), args.size());
}

// The registered, available rows of the dispatcher as the evaluator calls
// them. Every returned record is copied into the host's cells, then a record
// marked DLLFree is handed back to xlAutoFree once.
class AddInFunctions final : public FunctionHost {
public:
    AddInFunctions(HostDispatcher& host, const AddIn& addIn, Diagnostics& diagnostics)
        : m_Host(host), m_AddIn(addIn), m_Diagnostics(diagnostics) {}

    std::optional<FunctionSignature> Find(std::string_view name) const override;
    CellBlock Call(std::size_t id, const std::vector<CallArgument>& args, const CellReader& sheet) override;

    // Records handed back to xlAutoFree so far.
    std::size_t AutoFreeCalls() const { return m_AutoFreeCalls; }

private:
    void HandBack(HostValue* result, const std::string& procedure);

    HostDispatcher& m_Host;
    const AddIn& m_AddIn;
    Diagnostics& m_Diagnostics;
    std::size_t m_AutoFreeCalls = 0;
};
