#include "host/addin.h"

#include <dlfcn.h>

#include <array>
#include <filesystem>
#include <type_traits>
#include <utility>

namespace {

template <std::size_t... I>
HostValue* InvokeWith(void* address, [[maybe_unused]] HostValue* const* args, std::index_sequence<I...>) {
    using Procedure = HostValue* (*)(std::conditional_t<true, HostValue*, std::integral_constant<std::size_t, I>>...);
    return reinterpret_cast<Procedure>(address)(args[I]...);
}

template <std::size_t N>
HostValue* InvokeN(void* address, HostValue* const* args) {
    return InvokeWith(address, args, std::make_index_sequence<N>{});
}

using Invoker = HostValue* (*)(void*, HostValue* const*);

template <std::size_t... N>
constexpr std::array<Invoker, sizeof...(N)> MakeInvokers(std::index_sequence<N...>) {
    return {&InvokeN<N>...};
}

// One invoker per argument count, 0 to kMaxFunctionArguments.
constexpr std::array<Invoker, kMaxFunctionArguments + 1> kInvokers =
    MakeInvokers(std::make_index_sequence<kMaxFunctionArguments + 1>{});

template <class Entry>
Entry Symbol(void* handle, const char* name) {
    return reinterpret_cast<Entry>(dlsym(handle, name));
}

HostValue ArgumentRecord(const CallArgument& arg, RecordStorage& storage) {
    HostValue record{};
    switch (arg.kind) {
        case CallArgument::Kind::Missing: record.type = kHostMissing; return record;
        case CallArgument::Kind::Value:
            return arg.value.IsSingle() ? storage.MakeScalar(arg.value.cells.front()) : storage.MakeArray(arg.value);
        case CallArgument::Kind::Range:
            // Ranges come from the parser, inside the sheet: rows below 65535, columns below 256.
            record.type = kHostRef;
            record.val.ref.rect.rowFirst = static_cast<std::uint16_t>(arg.range.rowFirst);
            record.val.ref.rect.rowLast = static_cast<std::uint16_t>(arg.range.rowLast);
            record.val.ref.rect.columnFirst = static_cast<std::uint8_t>(arg.range.columnFirst);
            record.val.ref.rect.columnLast = static_cast<std::uint8_t>(arg.range.columnLast);
            record.val.ref.sheet = kHostSheetId;
            return record;
    }
    return record;
}

}  // namespace

void AddIn::Closer::operator()(void* handle) const noexcept {
    if (handle != nullptr) dlclose(handle);
}

std::optional<AddIn> AddIn::Load(const std::string& path, std::string& message) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::exists(absolute, ec)) {
        message = "ombry: " + path + ": no such add-in";
        return std::nullopt;
    }
    AddIn addIn;
    addIn.m_Path = absolute.string();
    dlerror();
    addIn.m_Handle.reset(dlopen(addIn.m_Path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!addIn.m_Handle) {
        const char* why = dlerror();
        message = "ombry: " + path + ": cannot load the add-in: " + (why != nullptr ? why : "unknown error");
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
            return std::nullopt;
        }
    }
    return addIn;
}

void* AddIn::Find(const std::string& symbol) const { return dlsym(m_Handle.get(), symbol.c_str()); }

HostValue* InvokeProcedure(void* address, const std::vector<HostValue*>& args) {
    if (address == nullptr || args.size() >= kInvokers.size()) return nullptr;
    return kInvokers[args.size()](address, args.data());
}

std::optional<FunctionSignature> AddInFunctions::Find(std::string_view name) const {
    const std::optional<std::size_t> index = m_Host.Find(name);
    if (!index || !m_Host.Functions()[*index].Available()) return std::nullopt;
    return FunctionSignature{*index, m_Host.Functions()[*index].argumentCount};
}

CellBlock AddInFunctions::Call(std::size_t id, const std::vector<CallArgument>& args, const CellReader& sheet) {
    if (id >= m_Host.Functions().size()) return CellBlock::Single(CellError::Name);
    // Copied: the add-in may register or delete rows during the call.
    const std::string procedure = m_Host.Functions()[id].procedure;
    void* const address = m_Host.Functions()[id].address;

    RecordStorage storage;
    std::vector<HostValue> records;
    records.reserve(args.size());
    for (const CallArgument& arg : args) records.push_back(ArgumentRecord(arg, storage));
    std::vector<HostValue*> pointers;
    pointers.reserve(records.size());
    for (HostValue& record : records) pointers.push_back(&record);

    HostValue* result = nullptr;
    {
        SheetScope scope(m_Host, sheet);
        try {
            result = InvokeProcedure(address, pointers);
        } catch (...) {
            m_Diagnostics.Report("ombry: " + procedure + " let an exception escape");
            return CellBlock::Single(CellError::Value);
        }
    }
    if (result == nullptr) {
        m_Diagnostics.Report("ombry: " + procedure + " returned no value");
        return CellBlock::Single(CellError::Value);
    }
    std::optional<CellBlock> block = BlockFromRecord(*result);
    if (!block) m_Diagnostics.Report("ombry: " + procedure + " returned a value the host cannot read");
    HandBack(result, procedure);
    return block ? std::move(*block) : CellBlock::Single(CellError::Value);
}

void AddInFunctions::HandBack(HostValue* result, const std::string& procedure) {
    if ((result->type & kHostDLLFree) != 0) {
        ++m_AutoFreeCalls;
        m_AddIn.AutoFree(result);
    } else if ((result->type & kHostXLFree) != 0 && m_Host.Store().Release(*result) == ReleaseOutcome::NotOwned) {
        m_Diagnostics.Report("ombry: " + procedure + " returned a value marked XLFree that the host does not hold");
    }
}
