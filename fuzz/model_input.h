// The inputs of the model targets: a small text that describes one model
// object of one family, as a worksheet user could type it.
//
//   M HELIGMAN_POLLARD:"MAXITS=5"    family letter, then the build-method text
//   =OpenLifeExp 10                   a body property and its values
//   @DeathProbabilities               a data subtable (first table: the family's default)
//   #Age Probability Use              its columns (else the table's default columns)
//   0 0.01 1                          rows of cells, by spaces or tabs
//   1 0.002 0
//   "0,002" . nan                     a text (quoted or not a number), an empty cell, NaN
//
// Families: M mortality, P population, F fertility, G migration; any other
// first byte picks one of the four. A method name that the family has not
// registered stands for one that it has (by a hash of the name), so that every
// registered method is reached whatever the input, including methods added
// later; the decrement ("MultiDecBuildMethod") and destination
// ("MultiTransBuildMethod") method names of a body property likewise. A
// "MAXITS" above kMaxIterations (fuzz/fuzz_support.h) asks for that many.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fertility/fert_build_method.h"
#include "fuzz/fuzz_support.h"
#include "migration/migration_build_method.h"
#include "migration/multi_trans.h"
#include "mortality/mort_build_method.h"
#include "mortality/multi_dec.h"
#include "population/pcurve_build_method.h"
#include "store/object.h"

namespace model_input {

enum class Family { Mortality, Population, Fertility, Migration };

struct FamilyInfo {
    Family family;
    char letter;
    const char* type;          // the object type
    const char* defaultTable;  // the data subtable when the input names none
    const char* population;    // the "Population" property unless the input gives one
};

inline constexpr FamilyInfo kFamilies[] = {
    {Family::Mortality, 'M', "MORTALITY", "DeathRates", "Total"},
    {Family::Population, 'P', "PCURVE", "Numbers", "NL"},
    {Family::Fertility, 'F', "FERTILITY", "FertilityRates", "NLB/NL"},
    {Family::Migration, 'G', "MIGRATION", "MigrationProbabilities", "Out/NL"},
};

// The columns a table has when the input gives no "#" line.
struct TableColumns {
    const char* table;
    std::vector<const char*> columns;
};
inline const std::vector<TableColumns>& DefaultColumns() {
    static const std::vector<TableColumns> columns = {
        {"DeathRates", {"Age", "Rate", "Use"}},
        {"DeathProbabilities", {"Age", "Probability", "Use"}},
        {"SurvivalFractions", {"Age", "SurvivalFraction", "Use"}},
        {"LifeTable", {"Age", "DeathProb", "Use"}},
        {"Numbers", {"Age", "Number", "Use"}},
        {"FertilityRates", {"Age", "Rate", "Use"}},
        {"MigrationProbabilities", {"Age", "Probability", "Use"}},
        {"GroupedProbabilities", {"Age", "Probability", "Use"}},
        {"DeathRatios", {"Age", "A", "B", "C"}},
        {"MigrationRatios", {"Age", "East", "West", "North"}},
    };
    return columns;
}

struct ModelInput {
    FamilyInfo info;
    std::string methodName;  // the registered name the input stands for
    std::string methodText;  // the build-method text with that name
    Object object;           // type, body and subtables; named by the target
};

// FNV-1a, so that a name stands for the same method in every run.
inline std::uint32_t Hash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// The text with its method name (before the first colon, spaces trimmed)
// replaced by a registered one when names lacks it; name gets the result.
inline std::string RegisteredMethod(const std::string& text, const std::vector<std::string>& names,
                                    std::string& name) {
    const std::size_t colon = text.find(':');
    std::string head = text.substr(0, colon);
    const std::size_t first = head.find_first_not_of(" \t");
    const std::size_t last = head.find_last_not_of(" \t");
    head = first == std::string::npos ? std::string() : head.substr(first, last - first + 1);
    for (const std::string& n : names) {
        if (n == head) {
            name = head;
            return text;
        }
    }
    if (names.empty()) {
        name = head;
        return text;
    }
    name = names[Hash(head) % names.size()];
    return colon == std::string::npos ? name : name + text.substr(colon);
}

// The registered names of each family (in the order of Family), read once:
// the registries are complete before the first input.
inline const std::vector<std::string>& MethodNames(Family family) {
    static const std::vector<std::string> names[] = {
        MortBuildMethodFamily::Names(),
        PCurveBuildMethodFamily::Names(),
        FertBuildMethodFamily::Names(),
        MigrationBuildMethodFamily::Names(),
    };
    return names[static_cast<int>(family)];
}

// A cell: "." empty, a quoted text, a number when strtod reads all of it
// (nan and inf included), else the text itself.
inline PropertyValue Cell(std::string_view cell) {
    if (cell == ".") return PropertyValue();
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
        return PropertyValue(std::string(cell.substr(1, cell.size() - 2)));
    }
    const std::string text(cell);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size() && errno != ERANGE) return PropertyValue(value);
    return PropertyValue(text);
}

inline std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at == line.size()) break;
        std::size_t end = at;
        if (line[at] == '"') {
            end = line.find('"', at + 1);
            end = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        }
        cells.push_back(line.substr(at, end - at));
        at = end;
    }
    return cells;
}

// The longest inputs take; a larger one is cut to size, not refused.
inline constexpr std::size_t kMaxRows = 240;
inline constexpr std::size_t kMaxColumns = 12;

class TableBuilder {
public:
    void Start(const std::string& name) {
        m_Name = name;
        m_Columns.clear();
        m_Rows.clear();
        for (const TableColumns& t : DefaultColumns()) {
            if (name == t.table) m_Columns.assign(t.columns.begin(), t.columns.end());
        }
    }
    bool Started() const { return !m_Name.empty(); }
    void Columns(const std::vector<std::string_view>& cells) {
        m_Columns.clear();
        for (const std::string_view c : cells) {
            if (m_Columns.size() < kMaxColumns) m_Columns.emplace_back(c);
        }
    }
    void Row(const std::vector<std::string_view>& cells) {
        if (m_Rows.size() < kMaxRows) m_Rows.push_back(cells);
    }
    // Column k holds cell k of every row, cut where the first row without it
    // ends, as a worksheet range ends at its first empty cell.
    void Finish(Object& object) {
        if (m_Name.empty()) return;
        PropertyTable& table = object.m_Subtables.At(m_Name);
        for (std::size_t k = 0; k < m_Columns.size(); ++k) {
            if (m_Columns[k].empty()) continue;
            PropertyVector& column = table.At(m_Columns[k]);
            for (const std::vector<std::string_view>& row : m_Rows) {
                if (k >= row.size()) break;
                column.push_back(Cell(row[k]));
            }
            if (column.empty()) table.Erase(m_Columns[k]);
        }
        m_Name.clear();
    }

private:
    std::string m_Name;
    std::vector<std::string> m_Columns;
    std::vector<std::vector<std::string_view>> m_Rows;
};

// The body property named in a "=Name" line whose method name is mapped
// onto the registry of names.
inline void MapMethodProperty(Object& object, const char* property, const std::vector<std::string>& names) {
    PropertyVector* values = object.m_Body.Find(property);
    if (values == nullptr || values->empty() || !(*values)[0].IsString()) return;
    std::string name;
    (*values)[0] = PropertyValue(RegisteredMethod((*values)[0].GetString(), names, name));
}

// The model object of text, or nothing for an empty text.
inline std::optional<ModelInput> ReadModelInput(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t lineEnd = text.find('\n');
    std::string_view header = text.substr(0, lineEnd);
    if (!header.empty() && header.back() == '\r') header.remove_suffix(1);

    const char letter = header.empty() ? '\0' : header[0];
    ModelInput input{kFamilies[static_cast<unsigned char>(letter) % 4], {}, {}, {}};
    for (const FamilyInfo& f : kFamilies) {
        if (letter == f.letter) input.info = f;
    }
    std::string method(header.empty() ? header : header.substr(1));
    const std::size_t start = method.find_first_not_of(" \t");
    method = start == std::string::npos ? std::string() : method.substr(start);
    input.methodText = CapIterations(RegisteredMethod(method, MethodNames(input.info.family), input.methodName));

    Object& object = input.object;
    object.m_Type = input.info.type;
    object.m_Body.At("Population") = PropertyVector{PropertyValue(input.info.population)};
    object.m_Body.At("Date") = PropertyVector{PropertyValue(20230315.0)};
    object.m_Body.At("BuildMethod") = PropertyVector{PropertyValue(input.methodText)};

    TableBuilder table;
    while (lineEnd != std::string_view::npos) {
        text.remove_prefix(lineEnd + 1);
        lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line[0] == '=') {
            std::vector<std::string_view> cells = Split(line.substr(1));
            if (cells.empty()) continue;
            PropertyVector values;
            for (std::size_t k = 1; k < cells.size() && k <= kMaxColumns; ++k) values.push_back(Cell(cells[k]));
            object.m_Body.At(std::string(cells[0])) = values;
        } else if (line[0] == '@') {
            table.Finish(object);
            table.Start(std::string(line.substr(1)));
        } else if (line[0] == '#') {
            if (!table.Started()) table.Start(input.info.defaultTable);
            table.Columns(Split(line.substr(1)));
        } else {
            if (!table.Started()) table.Start(input.info.defaultTable);
            table.Row(Split(line));
        }
    }
    table.Finish(object);

    // A migration object that names its destinations holds the population
    // alone.
    PropertyVector& population = object.m_Body.At("Population");
    if (input.info.family == Family::Migration && object.HasSubtable("MigrationRatios") && population.size() == 1 &&
        population[0].IsString() && population[0].GetString() == input.info.population) {
        population[0] = PropertyValue("NL");
    }
    static const std::vector<std::string> decrements = MultiDecBuildMethodFamily::Names();
    static const std::vector<std::string> transitions = MultiTransBuildMethodFamily::Names();
    MapMethodProperty(object, "MultiDecBuildMethod", decrements);
    MapMethodProperty(object, "MultiTransBuildMethod", transitions);
    return input;
}

}  // namespace model_input
