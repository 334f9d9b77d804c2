/*
 * Loads an add-in library through the platform's own loader and calls its worksheet procedures
 * with host value records. Loading succeeds when the file exists, opens and exports the three
 * entry points; otherwise the caller gets a message and the library is closed again. For a call,
 * each argument becomes a record, a table of invokers picks the function type that fits the
 * argument count, and the result is turned into cells before its record is given back. Failures in
 * a call become error cells, in most cases with a diagnostic that names the procedure.
 */
#include "host/addin.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <array>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

namespace {

#if defined(_WIN32)

// The system's text for the last error of this thread, without its line end.
std::string LastErrorText() {
    // Read first, because later system calls may overwrite the thread's last error.
    const DWORD code = GetLastError();
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in text, hence the
    // cast of a pointer to a pointer; LocalFree must release it. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as no arguments are passed for them.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

void* OpenLibrary(const std::filesystem::path& path, std::string& why) {
    void* handle = reinterpret_cast<void*>(LoadLibraryW(path.wstring().c_str()));
    if (handle == nullptr) why = LastErrorText();
    return handle;
}

void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

#else

void* OpenLibrary(const std::filesystem::path& path, std::string& why) {
    // Clears any earlier error, so that the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW resolves all undefined symbols here, so a missing function fails the load and not a
    // later call. RTLD_LOCAL keeps the add-in's symbols from resolving those of libraries loaded
    // later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        why = text != nullptr ? text : "unknown error";
    }
    return handle;
}

void CloseLibrary(void* handle) { dlclose(handle); }

void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }

#endif

// The host calls worksheet procedures with the add-in's calling convention
// (stdcall on Windows).
template <std::size_t... I>
HostValue* InvokeWith(void* address, [[maybe_unused]] HostValue* const* args, std::index_sequence<I...>) {
    using Procedure =
        HostValue*(OMBRY_STDCALL*)(std::conditional_t<true, HostValue*, std::integral_constant<std::size_t, I>>...);
    return reinterpret_cast<Procedure>(address)(args[I]...);
}

template <std::size_t N>
HostValue* InvokeN(void* address, HostValue* const* args) {
    return InvokeWith(address, args, std::make_index_sequence<N>{});
}

using Invoker = HostValue* (*)(void*, HostValue* const*);

template <std::size_t... N>
constexpr std::array<Invoker, sizeof...(N)> MakeInvokers(std::index_sequence<N...>) {
    // Element N calls with N arguments, so the argument count is the index.
    return {&InvokeN<N>...};
}

// One invoker per argument count, 0 to kMaxFunctionArguments.
constexpr std::array<Invoker, kMaxFunctionArguments + 1> kInvokers =
    MakeInvokers(std::make_index_sequence<kMaxFunctionArguments + 1>{});

template <class Entry>
Entry Symbol(void* handle, const char* name) {
    return reinterpret_cast<Entry>(FindSymbol(handle, name));
}

// A range becomes a Ref of one rectangle on the host's one sheet, kept in
// area, which must live as long as the record.
HostValue ArgumentRecord(const CallArgument& arg, RecordStorage& storage, HostMultiRef& area) {
    HostValue record{};
    switch (arg.kind) {
        case CallArgument::Kind::Missing: record.type = kHostMissing; return record;
        case CallArgument::Kind::Value:
            return arg.value.IsSingle() ? storage.MakeScalar(arg.value.cells.front()) : storage.MakeArray(arg.value);
        case CallArgument::Kind::Range: {
            // Ranges come from the parser, inside the sheet: rows below 65535, columns below 256.
            area.count = 1;
            // The casts keep only the low bits, so the bounds above matter: row 70000 would turn
            // into 4464.
            area.rects[0].rowFirst = static_cast<std::uint16_t>(arg.range.rowFirst);
            area.rects[0].rowLast = static_cast<std::uint16_t>(arg.range.rowLast);
            area.rects[0].columnFirst = static_cast<std::uint8_t>(arg.range.columnFirst);
            area.rects[0].columnLast = static_cast<std::uint8_t>(arg.range.columnLast);
            record.type = kHostRef;
            record.val.ref.refs = &area;
            record.val.ref.sheet = kHostSheetId;
            return record;
        }
    }
    return record;
}

}  // namespace

void AddIn::Closer::operator()(void* handle) const noexcept {
    if (handle != nullptr) CloseLibrary(handle);
}

std::optional<AddIn> AddIn::Load(const std::string& path, std::string& message) {
    // The error_code overloads report a failure through ec or a false result instead of throwing.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::exists(absolute, ec)) {
        message = "ombry: " + path + ": no such add-in";
        return std::nullopt;
    }
    AddIn addIn;
    addIn.m_Path = absolute.string();
    std::string why;
    // The absolute path also keeps dlopen from searching the library directories for a bare file
    // name.
    addIn.m_Handle.reset(OpenLibrary(absolute, why));
    if (!addIn.m_Handle) {
        message = "ombry: " + path + ": cannot load the add-in: " + why;
        return std::nullopt;
    }
    addIn.m_AutoOpen = Symbol<IntEntry>(addIn.m_Handle.get(), "xlAutoOpen");
    addIn.m_AutoClose = Symbol<IntEntry>(addIn.m_Handle.get(), "xlAutoClose");
    addIn.m_AutoFree = Symbol<FreeEntry>(addIn.m_Handle.get(), "xlAutoFree");
    for (const auto& [entry, name] : {std::pair{addIn.m_AutoOpen != nullptr, "xlAutoOpen"},
                                      std::pair{addIn.m_AutoClose != nullptr, "xlAutoClose"},
                                      std::pair{addIn.m_AutoFree != nullptr, "xlAutoFree"}}) {
        if (!entry) {
            message = "ombry: " + path + ": the add-in does not export " + name;
            // Leaving here destroys addIn, whose handle then closes the library.
            return std::nullopt;
        }
    }
    return addIn;
}

void* AddIn::Find(const std::string& symbol) const { return FindSymbol(m_Handle.get(), symbol.c_str()); }

HostValue* InvokeProcedure(void* address, HostValue* const* args, std::size_t count) {
    // The table has kMaxFunctionArguments + 1 entries, so the maximum itself is still accepted.
    // Call reports the null returned here as a missing value.
    if (address == nullptr || count >= kInvokers.size()) return nullptr;
    return kInvokers[count](address, args);
}

std::optional<FunctionSignature> AddInFunctions::Find(std::string_view name) const {
    const std::optional<std::size_t> index = m_Host.Find(name);
    // A row that is registered but not available looks the same to the evaluator as an unknown
    // name. The index returned below is the id that Call takes.
    if (!index || !m_Host.Functions()[*index].Available()) return std::nullopt;
    return FunctionSignature{*index, m_Host.Functions()[*index].argumentCount};
}

CellBlock AddInFunctions::Call(std::size_t id, const std::vector<CallArgument>& args, const CellReader& sheet) {
    if (id >= m_Host.Functions().size()) return CellBlock::Single(CellError::Name);
    // Copied: the add-in may register or delete rows during the call.
    const std::string procedure = m_Host.Functions()[id].procedure;
    void* const address = m_Host.Functions()[id].address;
    // Must come before the loop, which fills arrays of this fixed size.
    if (args.size() > kMaxFunctionArguments) return CellBlock::Single(CellError::Value);

    RecordStorage storage;
    std::array<HostMultiRef, kMaxFunctionArguments> areas;  // the Ref records point into it
    std::array<HostValue, kMaxFunctionArguments> records;
    std::array<HostValue*, kMaxFunctionArguments> pointers;
    for (std::size_t i = 0; i < args.size(); ++i) {
        records[i] = ArgumentRecord(args[i], storage, areas[i]);
        pointers[i] = &records[i];
    }

    HostValue* result = nullptr;
    {
        // The inner braces end this scope before the result is read and handed back.
        SheetScope scope(m_Host, sheet);
        try {
            result = InvokeProcedure(address, pointers.data(), args.size());
        } catch (...) {
            m_Diagnostics.Report("ombry: " + procedure + " let an exception escape");
            // There is no result record after an exception, so nothing is handed back.
            return CellBlock::Single(CellError::Value);
        }
    }
    if (result == nullptr) {
        m_Diagnostics.Report("ombry: " + procedure + " returned no value");
        return CellBlock::Single(CellError::Value);
    }
    // The cells are taken before HandBack, which may free the memory the record points to.
    std::optional<CellBlock> block = BlockFromRecord(*result);
    if (!block) m_Diagnostics.Report("ombry: " + procedure + " returned a value the host cannot read");
    // Runs for an unreadable result too, so that its record is still released.
    HandBack(result, procedure);
    return block ? std::move(*block) : CellBlock::Single(CellError::Value);
}

void AddInFunctions::HandBack(HostValue* result, const std::string& procedure) {
    // The DLLFree mark is tested first: a record with both marks goes to xlAutoFree alone, and one
    // with neither is left as it is.
    if ((result->type & kHostDLLFree) != 0) {
        ++m_AutoFreeCalls;
        m_AddIn.AutoFree(result);
    } else if ((result->type & kHostXLFree) != 0 && m_Host.Store().Release(*result) == ReleaseOutcome::NotOwned) {
        m_Diagnostics.Report("ombry: " + procedure + " returned a value marked XLFree that the host does not hold");
    }
}
