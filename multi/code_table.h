// The code lists of the decrement and transition methods: causes of death
// or destination populations, one per column of a ratio table, selected by
// a comma-separated list of codes optionally led by one "~" (complement:
// every code but those listed). Nothing is trimmed; codes are matched
// without regard to case and kept once, in order of first appearance. The
// two families differ only in the words of their messages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/name_map.h"

struct CodeWords {
    std::string noCodes;  // + the text without the "~" + "'"
    std::string unknown;  // + the code
};

// "No cause codes in sting '", "Unknown cause code: ".
const CodeWords& CauseCodeWords();
// "No population codes in string '", "Unknown population code: ".
const CodeWords& PopulationCodeWords();

// Splits a list into its upper-cased codes; a list without codes fails with
// words.noCodes.
bool ParseCodeList(const std::string& text, const CodeWords& words, std::vector<std::string>& codes,
                   bool& complement, std::string& err);

// The per-column values of a method at an age x, out[k] for column k.
using ColumnValues = std::function<bool(double x, std::vector<double>& out, std::string& err)>;

class CodeTable {
public:
    explicit CodeTable(const CodeWords& words) : m_Words(&words) {}

    // Code i names column i.
    void Set(const std::vector<std::string>& codes);
    bool Index(const std::string& code, int& index, std::string& err) const;
    bool Parse(const std::string& text, std::vector<std::string>& codes, bool& complement, std::string& err) const {
        return ParseCodeList(text, *m_Words, codes, complement, err);
    }
    // Over the columns a list selects (the listed ones in list order, or
    // every other one in column order), the sum or the product of the
    // values at x. The list is parsed first, then the values fetched, then
    // the codes resolved.
    bool Sum(const std::string& text, double x, const ColumnValues& values, double& out, std::string& err) const {
        return Combine(text, x, values, false, out, err);
    }
    bool Product(const std::string& text, double x, const ColumnValues& values, double& out, std::string& err) const {
        return Combine(text, x, values, true, out, err);
    }

private:
    bool Combine(const std::string& text, double x, const ColumnValues& values, bool product, double& out,
                 std::string& err) const;
    bool Selected(const std::string& text, double x, const ColumnValues& values, std::vector<double>& fetched,
                  std::vector<int>& indices, std::string& err) const;

    const CodeWords* m_Words;
    NameMap<int> m_Codes;
};
