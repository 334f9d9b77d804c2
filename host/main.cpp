// ombry: the stand-in spreadsheet host. Loads the add-in, lets it register
// its functions, computes a workbook with them (or lists them) and checks
// that every value the host lent the add-in came back.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/addin.h"
#include "host/dispatcher.h"
#include "host/evaluator.h"
#include "host/workbook.h"

namespace {

// The add-in's file name beside the program.
#if defined(_WIN32)
#define OMBRY_ADDIN_FILE "ombry.xll"
#else
// A macro rather than a constant, because the usage text joins it to the literals around it at
// compile time.
#define OMBRY_ADDIN_FILE "libombry.so"
#endif

constexpr const char* kAddInFile = OMBRY_ADDIN_FILE;
constexpr const char* kUsage =
    "usage: ombry [--addin PATH] BOOK.tsv\n"
    "       ombry [--addin PATH] --functions\n"
    "Computes the tab-separated workbook BOOK.tsv with the add-in's worksheet functions and\n"
    "prints the computed sheet; --functions lists the functions the add-in registers.\n"
    "The add-in is " OMBRY_ADDIN_FILE " beside this program unless --addin names another.\n"
    "Exit status: 0 computed cleanly; 1 could not run; 2 the book or a call was reported\n"
    "on standard error; 3 host values were not released.\n";

// Exit statuses.
constexpr int kExitOk = 0;
// Covers a bad command line, a book or add-in that cannot be loaded, and an exception that ends
// the run.
constexpr int kExitCannotRun = 1;
// The sheet is still printed in this case; the status only says that some cell or call was
// reported.
constexpr int kExitReported = 2;
// Wins over kExitReported when both apply.
constexpr int kExitNotReleased = 3;

// An empty addIn stands for the default path, and an empty book for no book given.
struct Options {
    std::string addIn;
    std::string book;
    bool functions = false;
    bool help = false;
};

// Stops at the first argument it cannot accept, setting message and giving the empty answer.
// --help does not end the scan, so a wrong option after it is still an error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& message) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--functions") {
            options.functions = true;
        } else if (arg == "--addin") {
            if (i + 1 == args.size()) {
                message = "ombry: --addin needs a path";
                return std::nullopt;
            }
            // Takes the next argument whatever it looks like, so "--addin --help" names an add-in
            // called "--help". The check above keeps ++i within args.
            options.addIn = args[++i];
        } else if (arg.rfind("--addin=", 0) == 0) {
            // 8 is the length of "--addin=". Nothing after the equals sign leaves addIn empty,
            // which selects the default.
            options.addIn = arg.substr(8);
        } else if (arg.size() > 1 && arg[0] == '-') {
            message = "ombry: unknown option " + arg;
            return std::nullopt;
        } else if (options.book.empty()) {
            options.book = arg;
        } else {
            message = "ombry: give one book, not " + options.book + " and " + arg;
            return std::nullopt;
        }
    }
    // The two sides are equal when neither a book nor --functions was given, or when both were;
    // exactly one is needed. Asking for help lifts the rule.
    if (!options.help && options.functions == !options.book.empty()) {
        message = "ombry: give either a book or --functions";
        return std::nullopt;
    }
    return options;
}

// The running program's own file; empty when it cannot be found.
std::filesystem::path ProgramPath() {
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and the full buffer size is returned, so only a length
        // below the size means the whole path arrived.
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::filesystem::path(buffer.substr(0, length));
        buffer.resize(buffer.size() * 2);  // cut short: try a longer buffer
    }
#else
    // With an error code the call does not throw; a failure becomes the empty path that
    // DefaultAddInPath expects.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
#endif
}

// Falls back to the bare file name when the program's own location is unknown.
std::string DefaultAddInPath() {
    const std::filesystem::path self = ProgramPath();
    return self.empty() ? std::string(kAddInFile) : (self.parent_path() / kAddInFile).string();
}

// Windows would write each line end as CR LF; the sheet is printed with bare
// line ends on every platform, so that the same book gives the same bytes.
void UseBareLineEnds() {
#if defined(_WIN32)
    // Both streams must be switched before anything is written, which is why main calls this
    // first.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// The add-in's own file name as a counted text can carry it: the full path,
// or the file name alone when the path is longer than 255 characters.
std::string AddInFileName(const AddIn& addIn) {
    // A counted text keeps its length in one byte, hence the limit of 255.
    if (addIn.Path().size() <= kMaxTextLength) return addIn.Path();
    return std::filesystem::path(addIn.Path()).filename().string();
}

std::string Field(const std::string& text) { return DisplayText(CellValue(text)); }

// One line of five tab-separated fields per function. Functions that were registered but not found
// in the add-in are listed too, as unavailable.
void WriteFunctions(const std::vector<RegisteredFunction>& functions, std::ostream& out) {
    for (const RegisteredFunction& f : functions) {
        out << Field(f.worksheetName) << '\t' << Field(f.argumentText) << '\t' << Field(f.category) << '\t'
            << Field(f.functionHelp) << '\t' << (f.Available() ? "available" : "unavailable") << '\n';
    }
}

// The order matters: the book is read first, so that a missing one fails without loading the
// add-in, and the counts are taken last, after the add-in has closed.
int Run(const Options& options) {
    std::optional<Workbook> book;
    if (!options.functions) {
        std::vector<std::string> messages;
        book = LoadWorkbook(options.book, messages);
        // Printed whether or not loading succeeded, since a usable book can come with messages
        // about bad cells.
        for (const std::string& m : messages) std::cerr << m << '\n';
        if (!book) return kExitCannotRun;
    }
    std::string message;
    const std::optional<AddIn> addIn = AddIn::Load(options.addIn.empty() ? DefaultAddInPath() : options.addIn, message);
    if (!addIn) {
        std::cerr << message << '\n';
        return kExitCannotRun;
    }
    Diagnostics diagnostics(std::cerr);
    // The lookup holds addIn by reference. addIn is declared earlier and so outlives the
    // dispatcher.
    HostDispatcher host(AddInFileName(*addIn), [&addIn](const std::string& name) { return addIn->Find(name); },
                        std::cerr, std::cerr);
    // Must stand before AutoOpen, because the add-in registers its functions by calling the host
    // from there. It lasts until Run returns, so calls made during AutoClose are covered as well.
    const ActiveHost active(host);
    addIn->AutoOpen();
    if (options.functions) {
        WriteFunctions(host.Functions(), std::cout);
    } else {
        AddInFunctions functions(host, *addIn, diagnostics);
        // The whole book is evaluated before the first cell is written, so an exception during
        // evaluation leaves standard output empty.
        WriteSheet(Evaluate(*book, functions, diagnostics), std::cout);
    }
    // Closing comes before the counting below, so a value the add-in releases only while it closes
    // is not reported as kept.
    addIn->AutoClose();
    std::cout.flush();

    const std::size_t notReleased = host.Store().LiveCount();
    if (notReleased > 0) std::cerr << "ombry: " << notReleased << " host values were not released\n";
    if (host.BadReleases() > 0) {
        std::cerr << "ombry: " << host.BadReleases() << " release requests named values the host does not hold\n";
    }
    if (notReleased > 0 || host.BadReleases() > 0) return kExitNotReleased;
    // book is empty when only the functions were listed, so it is tested before its bad cells are
    // read.
    return (book && book->badCells > 0) || diagnostics.Count() > 0 ? kExitReported : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    UseBareLineEnds();
    try {
        std::string message;
        // Skips argv[0], the program's name.
        const std::optional<Options> options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), message);
        if (!options) {
            std::cerr << message << '\n' << kUsage;
            return kExitCannotRun;
        }
        if (options->help) {
            std::cout << kUsage;
            return kExitOk;
        }
        return Run(*options);
    } catch (const std::bad_alloc&) {
        std::cerr << "ombry: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "ombry: " << e.what() << '\n';
    }
    // Reached only from the handlers above; every path through the try block returns.
    return kExitCannotRun;
}
