/*
 * Turns a comma-separated text of codes into column indices and folds those columns' values at one
 * x into a single sum or product. The text is split into distinct upper-case codes, each code is
 * looked up for its column, and a leading '~' selects the columns not listed. The error wording
 * comes from a CodeWords, so cause and population codes share the same code.
 */
#include "multi/code_table.h"

#include <algorithm>

#include "store/text.h"

const CodeWords& CauseCodeWords() {
    static const CodeWords words{"No cause codes in sting '", "Unknown cause code: "};
    return words;
}

const CodeWords& PopulationCodeWords() {
    static const CodeWords words{"No population codes in string '", "Unknown population code: "};
    return words;
}

bool ParseCodeList(const std::string& text, const CodeWords& words, std::vector<std::string>& codes,
                   bool& complement, std::string& err) {
    complement = !text.empty() && text.front() == '~';
    const std::string rest = complement ? text.substr(1) : text;
    codes.clear();
    for (const std::string& piece : Split(rest, ',')) {
        const std::string code = ToUpper(piece);
        // Dropping repeats keeps a column from counting twice: "a,A,b" gives A and B.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    if (codes.empty()) {
        err = words.noCodes + rest + "'";
        return false;
    }
    return true;
}

void CodeTable::Set(const std::vector<std::string>& codes) {
    m_Codes.Clear();
    // A code's index is its position in the list. The codes must be distinct, because Selected
    // takes 0 .. Size() - 1 as the full set of columns.
    for (std::size_t i = 0; i < codes.size(); ++i) m_Codes.At(codes[i]) = static_cast<int>(i);
}

bool CodeTable::Index(const std::string& code, int& index, std::string& err) const {
    const int* found = m_Codes.Find(code);
    if (found == nullptr) {
        err = m_Words->unknown + code;
        return false;
    }
    index = *found;
    return true;
}

bool CodeTable::Selected(const std::string& text, double x, const ColumnValues& values, std::vector<double>& fetched,
                         std::vector<int>& indices, std::string& err) const {
    std::vector<std::string> codes;
    bool complement = false;
    // The values are fetched before the codes are looked up, so a failing fetch is reported ahead
    // of an unknown code.
    if (!Parse(text, codes, complement, err) || !values(x, fetched, err)) return false;
    std::vector<int> listed;
    for (const std::string& code : codes) {
        int index = 0;
        if (!Index(code, index, err)) return false;
        listed.push_back(index);
    }
    if (!complement) {
        indices = listed;
        return true;
    }
    indices.clear();
    // With A, B, C set, "~b" lists index 1 and selects 0 and 2. Listing every code after '~'
    // selects nothing and still succeeds.
    for (int k = 0; k < static_cast<int>(m_Codes.Size()); ++k)
        if (std::find(listed.begin(), listed.end(), k) == listed.end()) indices.push_back(k);
    return true;
}

bool CodeTable::Combine(const std::string& text, double x, const ColumnValues& values, bool product, double& out,
                        std::string& err) const {
    std::vector<double> fetched;
    std::vector<int> indices;
    if (!Selected(text, x, values, fetched, indices, err)) return false;
    // An empty selection leaves this start value as the result: 1 for a product, 0 for a sum.
    out = product ? 1.0 : 0.0;
    for (int k : indices) out = product ? out * fetched[k] : out + fetched[k];
    return true;
}
