// Runs the real ombry program against the fake add-in and checks what it
// prints, what it frees and how it exits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
    // The process id keeps test programs running at the same time apart, and the counter keeps the
    // folders within one process apart.
    TempDir() {
        static int counter = 0;
        m_Path = fs::temp_directory_path() /
                 ("ombry_host_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(m_Path);
    }
    ~TempDir() {
        // The overload with an error code reports a failed removal without throwing, as a
        // destructor must not throw.
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return m_Path; }
    std::string Write(const std::string& name, const std::string& text) const {
        // Binary mode keeps line ends and NUL characters as given. The stream is a temporary, so
        // the file is closed before its path is returned and a program can read it at once.
        std::ofstream(m_Path / name, std::ios::binary) << text;
        return (m_Path / name).string();
    }

private:
    fs::path m_Path;
};

// A file that cannot be opened reads as an empty text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The status stays -1 unless a normal exit supplied one.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// For the shell, which takes everything between single quotes literally; s must not contain a
// single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// args goes into the shell command as it stands, so callers quote the paths in it. Output is
// caught in files of a folder that lives until this function returns, so both are read before it
// goes.
Outcome RunProgram(const std::string& program, const std::string& args) {
    const TempDir dir;
    const std::string command = Quote(program) + " " + args + " </dev/null >" + Quote((dir.Path() / "out").string()) +
                                " 2>" + Quote((dir.Path() / "err").string());
    const int raw = std::system(command.c_str());
    Outcome outcome;
    // std::system returns a wait status, not an exit code; the code has to be taken out of it.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = ReadFile(dir.Path() / "out");
    outcome.err = ReadFile(dir.Path() / "err");
    return outcome;
}

// Names the fake add-in explicitly, so that whatever lies beside the program plays no part.
Outcome RunOmbry(const std::string& args) { return RunProgram(OMBRY_EXE, "--addin " + Quote(OMBRY_FAKE_ADDIN) + " " + args); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Ombry, ComputesTheFakeBookAndHandsEveryResultBack) {
    const Outcome run = RunOmbry(Quote(std::string(OMBRY_HOST_TESTDATA) + "/fake_book.tsv"));
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, 0);
    // Row 2 holds FakeGrid's 2 by 3 result; B5's 1 by 2 result would cover C5.
    // A5 = 11 + 12 + 21 + 22.
    EXPECT_EQ(run.out,
              "2\t3\ttext\t5\n"
              "11\t12\tr1c3\ttexttext\n"
              "21\t22\tr2c3\tRef 3x3: Num,Num,Str,Num,Num,Str,Num,Num,Str\n"
              "Missing\tMulti 1x2: Num,Num\tBool\t#NAME?\t#NAME?\n"
              "66\t#SPILL!\t7\n");
    EXPECT_TRUE(Contains(run.err, "Fake add-in opened.\n"));
    // Nine calls were made; each result came back to xlAutoFree once, the spilled-over one too.
    EXPECT_TRUE(Contains(run.err, "fake: returned 9, freed 9, outstanding 0, unknown frees 0\n"));
    // The program starts each of its own messages with "ombry:", so none may appear in a run
    // without errors.
    EXPECT_FALSE(Contains(run.err, "ombry:"));
}

TEST(Ombry, ListsTheRegisteredFunctions) {
    const Outcome run = RunOmbry("--functions");
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, 0);
    // The lines come in the order of registration. FakeAbsent has no exported procedure behind it
    // and must still be listed, as unavailable.
    EXPECT_EQ(run.out,
              "FakeSum\tRange\tFake\tSums the numbers of a range\tavailable\n"
              "FakeText\tText,[Times]\tFake\tRepeats a text\tavailable\n"
              "FakeGrid\tRows,Columns\tFake\tAn array of numbers, texts from the third column on\tavailable\n"
              "FakeKind\tValue\tFake\tNames the type of its argument\tavailable\n"
              "FakeLeak\tRange\tFake\tCoerces a range and keeps the copy\tavailable\n"
              "FakeTwice\tRange\tFake\tReleases its coerced copy twice\tavailable\n"
              "FakeAbsent\tValue\tFake\tRegistered but not exported\tunavailable\n");
}

// The kept copy changes only the exit status and the message; the sum of the single cell, 1, is
// still computed and printed.
TEST(Ombry, FailsWhenTheAddInKeepsACoercedCopy) {
    const TempDir dir;
    const Outcome run = RunOmbry(Quote(dir.Write("leak.tsv", "1\t=FakeLeak(A1)\n")));
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "1\t1\n");
    EXPECT_TRUE(Contains(run.err, "ombry: 1 host values were not released\n")) << run.err;
}

// The first release frees the copy and the second names an address the host no longer holds. That
// counts as one bad release and leaves nothing held, so the message about unreleased values must
// be absent.
TEST(Ombry, FailsWhenTheAddInReleasesACopyTwice) {
    const TempDir dir;
    const Outcome run = RunOmbry(Quote(dir.Write("twice.tsv", "4\t=FakeTwice(A1)\n")));
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "4\t4\n");
    EXPECT_TRUE(Contains(run.err, "ombry: 1 release requests named values the host does not hold\n")) << run.err;
    EXPECT_FALSE(Contains(run.err, "were not released"));
}

TEST(Ombry, ShowsABadCellNamesItAndComputesTheRest) {
    const TempDir dir;
    // A1 lacks its closing parenthesis, B1 is correct and A2 passes two arguments to a function of
    // one. The two bad cells show #VALUE! while B1 still gives 3.
    const std::string book = dir.Write("bad.tsv", "=FakeSum(\t=FakeSum(3)\n=FakeSum(1,2)\n");
    const Outcome run = RunOmbry(Quote(book));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "#VALUE!\t3\n#VALUE!\n");
    EXPECT_TRUE(Contains(run.err, "ombry: " + book + ": row 1, column A: malformed formula: ")) << run.err;
    EXPECT_TRUE(Contains(run.err, "ombry: " + book + ": row 2, column A: FakeSum takes at most 1 argument but is given 2"))
        << run.err;
}

TEST(Ombry, RefusesToRunWithoutABookOrAnAddIn) {
    const Outcome missingBook = RunOmbry("/nonexistent/book.tsv");
    EXPECT_EQ(missingBook.status, 1);
    EXPECT_EQ(missingBook.out, "");
    EXPECT_EQ(missingBook.err, "ombry: /nonexistent/book.tsv: no such file\n");  // the add-in is not even loaded

    const TempDir dir;
    const std::string book = dir.Write("book.tsv", "1\n");
    // Uses RunProgram because RunOmbry would name the fake add-in first.
    const Outcome missingAddIn = RunProgram(OMBRY_EXE, "--addin /nonexistent/lib.so " + Quote(book));
    EXPECT_EQ(missingAddIn.status, 1);
    EXPECT_EQ(missingAddIn.err, "ombry: /nonexistent/lib.so: no such add-in\n");

    // The length is given because the text holds a NUL, at which a plain literal would end. The
    // four characters make row 1 "1" and row 2 a lone NUL.
    const Outcome binary = RunOmbry(Quote(dir.Write("binary.tsv", std::string("1\n\0\n", 4))));
    EXPECT_EQ(binary.status, 1);
    EXPECT_TRUE(Contains(binary.err, ": row 2: unreadable line")) << binary.err;
}

TEST(Ombry, ExplainsItsUsage) {
    // Usage goes to standard error with status 1 when the command line is wrong, but to standard
    // output with status 0 when it was asked for.
    const Outcome none = RunProgram(OMBRY_EXE, "");
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "usage: ombry"));
    const Outcome unknown = RunProgram(OMBRY_EXE, "--frobnicate");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(Contains(unknown.err, "ombry: unknown option --frobnicate"));
    const Outcome help = RunProgram(OMBRY_EXE, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: ombry [--addin PATH] BOOK.tsv"));
}

// Runs a copy of the program without --addin from a folder that also holds the add-in. The copy
// must be called libombry.so, the name the program looks for beside its own file.
TEST(Ombry, LoadsTheAddInBesideItselfByDefault) {
    const TempDir dir;
    fs::copy_file(OMBRY_EXE, dir.Path() / "ombry");
    // Adds the owner's rights to those already there, so that the copy can be run.
    fs::permissions(dir.Path() / "ombry", fs::perms::owner_all, fs::perm_options::add);
    fs::copy_file(OMBRY_FAKE_ADDIN, dir.Path() / "libombry.so");
    const Outcome run = RunProgram((dir.Path() / "ombry").string(), Quote(dir.Write("book.tsv", "=FakeText(\"ok\")\n")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok\n");
}

}  // namespace
