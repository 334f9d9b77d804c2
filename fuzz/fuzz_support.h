// Small helpers shared by the fuzz targets: files in memory, value comparison
// that follows the object-file contract, and the failure that stops the fuzzer
// with a readable reason.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "store/property_value.h"

// Stops the run: libFuzzer saves the input that got here as a crash.
[[noreturn]] inline void FuzzFail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("fuzz: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

// A file that lives in memory (memfd), named by its /proc path so that code
// that opens files by name reads and writes it without touching the disk.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : m_Fd(memfd_create(name, 0)) {
        if (m_Fd < 0) FuzzFail("memfd_create failed");
        m_Path = "/proc/self/fd/" + std::to_string(m_Fd);
    }
    ~MemoryFile() { close(m_Fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void Fill(const std::uint8_t* data, std::size_t size) const {
        if (ftruncate(m_Fd, 0) != 0) FuzzFail("ftruncate failed");
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(m_Fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) FuzzFail("pwrite failed");
            done += static_cast<std::size_t>(n);
        }
    }
    void Clear() const { Fill(nullptr, 0); }
    const std::string& Path() const { return m_Path; }

private:
    int m_Fd;
    std::string m_Path;
};

// Same kind and the same value of that kind; doubles bit for bit, so that a
// sign of zero or a last digit lost on the way counts.
inline bool SameValue(const PropertyValue& a, const PropertyValue& b) {
    if (a.GetKind() != b.GetKind()) return false;
    switch (a.GetKind()) {
        case PropertyKind::Empty: return true;
        case PropertyKind::Int: return a.GetInt() == b.GetInt();
        case PropertyKind::Double: {
            const double x = a.GetDouble();
            const double y = b.GetDouble();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case PropertyKind::String: return a.GetString() == b.GetString();
    }
    return false;
}

// A printable form of a value for failure messages.
inline std::string Describe(const PropertyValue& v) {
    char buffer[64];
    switch (v.GetKind()) {
        case PropertyKind::Empty: return "Empty";
        case PropertyKind::Int: return "Int " + std::to_string(v.GetInt());
        case PropertyKind::Double: std::snprintf(buffer, sizeof buffer, "Double %.17g", v.GetDouble()); return buffer;
        case PropertyKind::String: return "String \"" + v.GetString() + "\"";
    }
    return "?";
}

// The most steps an input's "MAXITS" may ask for. The methods take up to 100
// and each step costs the same again: at 100 one PCLM2015 build of 131 single
// ages takes 3 s in a release build but 40 s under the sanitizers, and one of
// fertility PTOPALS on 64 B-splines 0.5 s and 6 s, past the per-input limit.
// Steps beyond the first few run the same code on nearly the same numbers,
// so the cap costs no coverage; the methods' own bound is tested beside them.
inline constexpr int kMaxIterations = 10;

// The evaluations and scoring steps the fits of one input may spend
// (numeric/search_budget.h): enough for every stage of a fit to move, and
// every fitted method then builds in a few milliseconds under the
// sanitizers instead of up to seconds. The curve a fit stops at keeps the
// same properties as a converged one. FUZZ_SEARCH_UNITS sets another number
// (a large one to replay a finding with fits run to their own ends).
inline long SearchUnits() {
    static const long units = [] {
        const char* text = std::getenv("FUZZ_SEARCH_UNITS");
        return text != nullptr ? std::strtol(text, nullptr, 10) : 50L;
    }();
    return units;
}

// The text with every "MAXITS=<number>" (any case, spaces around "=") above
// kMaxIterations asking for kMaxIterations instead.
inline std::string CapIterations(std::string text) {
    static constexpr std::string_view kKey = "MAXITS";
    for (std::size_t at = 0; at + kKey.size() <= text.size(); ++at) {
        bool key = true;
        for (std::size_t k = 0; k < kKey.size() && key; ++k) {
            key = std::toupper(static_cast<unsigned char>(text[at + k])) == kKey[k];
        }
        if (!key) continue;
        std::size_t from = at + kKey.size();
        while (from < text.size() && text[from] == ' ') ++from;
        if (from == text.size() || text[from] != '=') continue;
        ++from;
        while (from < text.size() && text[from] == ' ') ++from;
        const std::string rest = text.substr(from);
        char* end = nullptr;
        const double value = std::strtod(rest.c_str(), &end);
        if (end == rest.c_str() || !(value > kMaxIterations)) continue;
        text.replace(from, static_cast<std::size_t>(end - rest.c_str()), std::to_string(kMaxIterations));
    }
    return text;
}
