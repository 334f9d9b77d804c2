// The workbook reader and evaluator of ombry on any bytes: the bytes are read
// as a book and computed in this process with the real add-in (the sanitized
// libombry.so of the fuzz build), loaded and opened once as ombry does. After
// each book every value the host lent must be back, no release may name a
// value the host does not hold, and the add-in's results must be readable;
// then every object is deleted, so that each book starts from an empty store.
//
// The book may name files: every argument registered as a file name (that of
// SaveObjs and LoadObjs) is replaced by one file in memory, emptied before
// each book, and every folder argument (that of LoadObjsFromDataDirectory) by
// a folder that does not exist, so that no book reads or writes the disk. A
// "MAXITS" above kMaxIterations (fuzz/fuzz_support.h) asks for that many.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/addin.h"
#include "host/dispatcher.h"
#include "host/evaluator.h"
#include "host/host_values.h"
#include "host/workbook.h"

#ifndef OMBRY_FUZZ_ADDIN
#error "OMBRY_FUZZ_ADDIN names the add-in to load"
#endif

namespace {

constexpr const char* kNoFolder = "/nonexistent/ombry-fuzz/data/";

std::vector<std::string> ArgumentNames(const std::string& argumentText) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : argumentText + ",") {
        if (c == ',') {
            names.push_back(name);
            name.clear();
        } else if (c != '[' && c != ']' && c != ' ') {
            name += c;
        }
    }
    return names;
}

bool Holds(std::string text, std::string_view word) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find(word) != std::string::npos;
}
// Arguments such as "DataDirectory" and "FileName" (and any later "Folder"
// or "Path") by their registered names.
bool NamesFolder(const std::string& argument) { return Holds(argument, "directory") || Holds(argument, "folder"); }
bool NamesFile(const std::string& argument) { return Holds(argument, "file") || Holds(argument, "path"); }

bool HoldsNum(const CellValue& value) {
    const CellError* error = std::get_if<CellError>(&value);
    return error != nullptr && *error == CellError::Num;
}
bool HoldsNum(const CellBlock& block) {
    for (const CellValue& value : block.cells) {
        if (HoldsNum(value)) return true;
    }
    return false;
}

// An argument that holds #NUM! (or a range too large to look through).
bool ArgumentHoldsNum(const CallArgument& arg, const CellReader& sheet) {
    if (arg.kind == CallArgument::Kind::Value) return HoldsNum(arg.value);
    if (arg.kind != CallArgument::Kind::Range) return false;
    if (arg.range.Rows() * arg.range.Columns() > 100000) return true;
    for (int row = arg.range.rowFirst; row <= arg.range.rowLast; ++row) {
        for (int column = arg.range.columnFirst; column <= arg.range.columnLast; ++column) {
            if (HoldsNum(sheet.Read({row, column}))) return true;
        }
    }
    return false;
}

// What the sandbox needs to know of one registered function, worked out
// once when the add-in is opened rather than on every call.
struct SandboxFacts {
    enum class Argument { Plain, Folder, File };
    std::string name;
    std::vector<Argument> arguments;
    // A parameter table (GetMortParams and its peers) may hold +infinity.
    bool answersParameters = false;
};

SandboxFacts FactsOf(const RegisteredFunction& function) {
    SandboxFacts facts;
    facts.name = function.worksheetName;
    facts.answersParameters = facts.name.find("Params") != std::string::npos;
    for (const std::string& name : ArgumentNames(function.argumentText)) {
        facts.arguments.push_back(NamesFolder(name) ? SandboxFacts::Argument::Folder
                                  : NamesFile(name) ? SandboxFacts::Argument::File
                                                    : SandboxFacts::Argument::Plain);
    }
    return facts;
}

// The add-in's functions, with every file and folder argument pointed at the
// sandbox. A number the add-in answers that is not finite reaches the sheet
// as #NUM! (the add-in itself never answers that error): a #NUM! in an answer
// is a finding, unless the book gave the add-in a #NUM! before, which an
// object or an array function may hand back, or the function answers a
// parameter table (GetMortParams and its peers) or a node table (SurvFrac
// without an age), whose node ages and forces are +infinity at an open
// interval.
class SandboxedFunctions final : public FunctionHost {
public:
    SandboxedFunctions(AddInFunctions& functions, const std::vector<SandboxFacts>& facts, const MemoryFile& file)
        : m_Functions(functions), m_Facts(facts), m_File(file) {}

    std::optional<FunctionSignature> Find(std::string_view name) const override { return m_Functions.Find(name); }

    CellBlock Call(std::size_t id, const std::vector<CallArgument>& args, const CellReader& sheet) override {
        const SandboxFacts* facts = id < m_Facts.size() ? &m_Facts[id] : nullptr;
        std::vector<CallArgument> sandboxed = args;
        if (facts != nullptr) {
            for (std::size_t k = 0; k < facts->arguments.size() && k < sandboxed.size(); ++k) {
                if (facts->arguments[k] == SandboxFacts::Argument::Folder) {
                    sandboxed[k] = Text(kNoFolder);
                } else if (facts->arguments[k] == SandboxFacts::Argument::File) {
                    sandboxed[k] = Text(m_File.Path());
                }
            }
        }
        for (const CallArgument& arg : sandboxed) m_NumGiven = m_NumGiven || ArgumentHoldsNum(arg, sheet);
        CellBlock answer = m_Functions.Call(id, sandboxed, sheet);
        const std::string name = facts != nullptr ? facts->name : "";
        if (m_NumGiven || (facts != nullptr && facts->answersParameters)) return answer;
        // SurvFrac without an age answers the node table, whose last age is
        // +infinity for an open curve.
        const bool nodeTable = name == "SurvFrac" && answer.cells.size() > 1;
        if (!nodeTable && HoldsNum(answer)) FuzzFail("%s answered a number that is not finite", name.c_str());
        return answer;
    }

private:
    static CallArgument Text(const std::string& text) {
        CallArgument arg;
        arg.kind = CallArgument::Kind::Value;
        arg.value = CellBlock::Single(CellValue(text));
        return arg;
    }

    AddInFunctions& m_Functions;
    const std::vector<SandboxFacts>& m_Facts;
    const MemoryFile& m_File;
    bool m_NumGiven = false;
};

// The add-in loaded and opened, its host active for the whole run.
struct Session {
    std::ostringstream alerts;
    std::ostringstream warnings;
    std::optional<AddIn> addIn;
    std::unique_ptr<HostDispatcher> host;
    std::unique_ptr<ActiveHost> active;
    MemoryFile file{"ombry-fuzz-book-file"};
    using DeleteObjs = HostValue* (*)(HostValue*, HostValue*);
    DeleteObjs deleteObjs = nullptr;
    std::vector<SandboxFacts> facts;

    Session() {
        std::string message;
        addIn = AddIn::Load(OMBRY_FUZZ_ADDIN, message);
        if (!addIn) FuzzFail("%s", message.c_str());
        host = std::make_unique<HostDispatcher>(
            addIn->Path(), [this](const std::string& name) { return addIn->Find(name); }, alerts, warnings);
        active = std::make_unique<ActiveHost>(*host);
        addIn->AutoOpen();
        if (host->Functions().empty()) FuzzFail("the add-in registered no functions");
        for (const RegisteredFunction& function : host->Functions()) facts.push_back(FactsOf(function));
        deleteObjs = reinterpret_cast<DeleteObjs>(addIn->Find("xlDeleteObjs"));
        if (deleteObjs == nullptr) FuzzFail("the add-in does not export xlDeleteObjs");
    }

    // DeleteObjs with no handles and the empty type deletes every object.
    void DeleteEveryObject() {
        RecordStorage storage;
        HostValue missing{};
        missing.type = kHostMissing;
        HostValue type = storage.MakeScalar(CellValue(std::string()));
        HostValue* result = deleteObjs(&missing, &type);
        if (result == nullptr) FuzzFail("DeleteObjs returned no value");
        if (result->type & kHostDLLFree) addIn->AutoFree(result);
    }
};

Session& TheSession() {
    static Session session;
    return session;
}

// Diagnostics that mean the add-in, not the book, went wrong.
constexpr std::string_view kAddInFaults[] = {
    " returned no value", " let an exception escape", " returned a value the host cannot read",
    " returned a value marked XLFree that the host does not hold"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session& session = TheSession();
    session.file.Clear();
    std::istringstream in(CapIterations(std::string(reinterpret_cast<const char*>(data), size)));
    std::vector<std::string> messages;
    const std::optional<Workbook> book = ReadWorkbook(in, "fuzz.tsv", messages);
    if (!book) return 0;

    std::ostringstream reports;
    Diagnostics diagnostics(reports);
    const std::size_t badReleasesBefore = session.host->BadReleases();
    {
        AddInFunctions functions(*session.host, *session.addIn, diagnostics);
        SandboxedFunctions sandboxed(functions, session.facts, session.file);
        const ComputedSheet sheet = Evaluate(*book, sandboxed, diagnostics);
        std::ostringstream out;
        WriteSheet(sheet, out);
    }
    const std::string said = reports.str();
    for (const std::string_view fault : kAddInFaults) {
        if (said.find(fault) != std::string::npos) FuzzFail("the add-in failed the host: %s", said.c_str());
    }
    if (session.host->BadReleases() != badReleasesBefore) {
        FuzzFail("the add-in asked to release a value the host does not hold");
    }
    if (session.host->Store().LiveCount() != 0) {
        FuzzFail("%zu host values were not released", session.host->Store().LiveCount());
    }
    session.DeleteEveryObject();
    session.warnings.str("");
    session.alerts.str("");
    return 0;
}
