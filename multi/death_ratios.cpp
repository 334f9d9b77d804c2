#include "multi/death_ratios.h"

#include <algorithm>
#include <cmath>

#include "store/text.h"

namespace {

bool ReadNumbers(const PropertyVector& column, std::vector<double>& out, const std::string& what,
                 std::string& err) {
    out.clear();
    for (const PropertyValue& value : column) {
        if (!value.IsNumber() || !std::isfinite(value.GetDouble())) {
            err = "DeathRatios table holds a value that is not a number in column " + what;
            return false;
        }
        out.push_back(value.GetDouble());
    }
    return true;
}

bool NormaliseRow(std::vector<double>& row, std::string& err) {
    double sum = 0.0;
    for (double v : row) {
        if (v < 0.0) {
            err = "Negative death ratio";
            return false;
        }
        sum += v;
    }
    if (sum == 0.0) {
        err = "DeathRatios sum to zero";
        return false;
    }
    for (double& v : row) v /= sum;
    return true;
}

}  // namespace

bool ReadDeathRatios(const Object& obj, DeathRatiosData& out, std::string& err) {
    const PropertyTable* found = obj.m_Subtables.Find("DeathRatios");
    if (found == nullptr) {
        err = "Mort object " + obj.m_Name + " has no DeathRatios table";
        return false;
    }
    const PropertyTable table = *found;
    const PropertyVector* ageColumn = table.Find("Age");
    if (ageColumn == nullptr) {
        err = "Mort object " + obj.m_Name + " has no Age column in DeathRatios table.";
        return false;
    }
    std::vector<double> ages;
    if (!ReadNumbers(*ageColumn, ages, "Age", err)) return false;
    if (ages.empty()) {
        err = "DeathRatios table has zero rows";
        return false;
    }
    // The methods locate ages by bisection and split each interval's deaths.
    if (!std::is_sorted(ages.begin(), ages.end())) {
        err = "DeathRatios ages must not decrease in mortality object " + obj.m_Name;
        return false;
    }
    std::vector<std::string> codes;
    for (const std::string& key : table.Keys()) {
        const std::string upper = ToUpper(key);
        if (upper != "AGE" && upper != "USE") codes.push_back(key);
    }
    if (codes.empty()) {
        err = "DeathRatios table has no cause columns";
        return false;
    }
    std::vector<std::vector<double>> ratios(ages.size(), std::vector<double>(codes.size(), 0.0));
    for (std::size_t k = 0; k < codes.size(); ++k) {
        std::vector<double> column;
        if (!ReadNumbers(*table.Find(codes[k]), column, codes[k], err)) return false;
        if (column.size() != ages.size()) {
            err = "DeathRatios table is not rectangular";
            return false;
        }
        for (std::size_t i = 0; i < ages.size(); ++i) ratios[i][k] = column[i];
    }
    for (std::vector<double>& row : ratios)
        if (!NormaliseRow(row, err)) return false;
    for (std::string& code : codes) code = ToUpper(code);
    out.m_Codes = codes;
    out.m_NumRows = static_cast<std::int32_t>(ages.size());
    out.m_NumCodes = static_cast<std::int32_t>(codes.size());
    out.m_Ratios = ratios;
    out.m_Ages = ages;
    return true;
}

bool ParseCauseCodes(const std::string& text, std::vector<std::string>& codes, bool& complement,
                     std::string& err) {
    complement = !text.empty() && text.front() == '~';
    const std::string rest = complement ? text.substr(1) : text;
    codes.clear();
    for (const std::string& piece : Split(rest, ',')) {
        const std::string code = ToUpper(piece);
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    if (codes.empty()) {
        err = "No cause codes in sting '" + rest + "'";
        return false;
    }
    return true;
}
