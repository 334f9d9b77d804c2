#include "store/object_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>

#include "store/text.h"

namespace {

constexpr std::string_view kHeaderStart = "NEW";
constexpr std::string_view kSubtableBegin = "SubTableBegin";
constexpr std::string_view kSubtableEnd = "SubTableEnd";

bool BeginsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// ---- Reading.

// The lines of a stream without their line end (LF, or CR LF: one CR before
// the LF is dropped, also on a last line whose LF is missing). The last line
// read can be handed back by seeking to where it began, so that the next
// reader of the stream sees it again.
class LineSource {
public:
    // The position is asked once; after that it is counted, line by line.
    explicit LineSource(std::istream& in) : m_In(in) {
        // At the end of the stream (eofbit), tellg would fail the stream.
        if (m_In.good()) m_Position = m_In.tellg();
    }

    bool Next(std::string& line) {
        if (!m_In.good()) return false;
        if (!std::getline(m_In, line)) return false;
        m_Start = m_Position;
        if (m_Position != std::streampos(-1)) {
            m_Position += static_cast<std::streamoff>(line.size() + (m_In.eof() ? 0 : 1));
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++m_Number;
        return true;
    }

    // On a stream that cannot seek, the line stays consumed.
    void GiveBack() {
        if (m_Start == std::streampos(-1)) return;
        m_In.clear();
        m_In.seekg(m_Start);
        m_Position = m_Start;
        m_Start = std::streampos(-1);
        --m_Number;
    }

    // The number of the last line read, counting from 1 at the stream's
    // position when the source was made.
    std::size_t Number() const { return m_Number; }

private:
    std::istream& m_In;
    std::streampos m_Position = std::streampos(-1);  // where the next line begins
    std::streampos m_Start = std::streampos(-1);     // where the last line began
    std::size_t m_Number = 0;
};

// "NEW" + type + " " + name after trimming on the right, exactly two pieces
// at blanks; the type comes back upper-cased.
bool ParseHeader(const std::string& line, std::string& type, std::string& name) {
    const std::string trimmed = TrimRight(line);
    if (!BeginsWith(trimmed, kHeaderStart)) return false;
    const std::vector<std::string> pieces = Split(trimmed, ' ');
    if (pieces.size() != 2) return false;
    type = ToUpper(pieces[0].substr(kHeaderStart.size()));
    name = pieces[1];
    return true;
}

// A header inside a body ends the object there. Body lines always hold a TAB
// (the writer gives a property without values one), so a line without one
// that parses as a header is the next object's.
bool IsHeaderInBody(const std::string& line) {
    std::string type;
    std::string name;
    return line.find('\t') == std::string::npos && ParseHeader(line, type, name);
}

// The second blank-separated piece of a begin line, trimmed on the right; the
// empty text when the line has no blank.
std::string SubtableName(const std::string& beginLine) {
    const std::vector<std::string> pieces = Split(beginLine, ' ');
    return pieces.size() >= 2 ? TrimRight(pieces[1]) : std::string();
}

PropertyVector ParseValues(const std::vector<std::string>& pieces, std::size_t first) {
    PropertyVector values;
    values.reserve(pieces.size() - std::min(first, pieces.size()));
    for (std::size_t k = first; k < pieces.size(); ++k) values.push_back(ParsePropertyValue(pieces[k]));
    return values;
}

// An end line where the column header belongs: a header of several columns
// always holds a TAB, so only a lone column could look like one, and the
// save check refuses such a column.
bool IsEndLineInPlaceOfHeader(const std::string& line) {
    return BeginsWith(line, kSubtableEnd) && line.find('\t') == std::string::npos;
}

// The lines after a begin line up to its end line. An end line in place of
// the column header is a table without columns; a stream that ends inside
// the block keeps the rows read so far. False for a row with another number
// of cells than the header has columns.
bool ReadSubtable(LineSource& lines, PropertyTable& table) {
    table.Clear();
    std::string header;
    if (!lines.Next(header) || IsEndLineInPlaceOfHeader(header)) return true;
    const std::vector<std::string> columns = Split(header, '\t');
    std::vector<PropertyVector> data(columns.size());
    std::string line;
    while (lines.Next(line) && !BeginsWith(line, kSubtableEnd)) {
        const std::vector<std::string> cells = Split(line, '\t');
        if (cells.size() != columns.size()) return false;
        for (std::size_t j = 0; j < cells.size(); ++j) data[j].push_back(ParsePropertyValue(cells[j]));
    }
    for (std::size_t j = 0; j < columns.size(); ++j) table.At(columns[j]) = std::move(data[j]);
    return true;
}

// Body lines until the end of the stream, a blank line, a begin line or the
// next object's header (handed back). On return line holds the line that
// ended the body and more tells whether there was one.
bool ReadBody(LineSource& lines, PropertyTable& body, std::string& line, bool& more) {
    body.Clear();
    for (more = lines.Next(line); more; more = lines.Next(line)) {
        if (IsBlank(line) || BeginsWith(line, kSubtableBegin)) return true;
        if (IsHeaderInBody(line)) {
            lines.GiveBack();
            more = false;
            return true;
        }
        const std::vector<std::string> pieces = Split(line, '\t');
        if (pieces.size() < 2) return false;
        body.At(pieces[0]) = ParseValues(pieces, 1);
    }
    return true;
}

// Subtable blocks while the current line begins one. The line after the last
// block is handed back: it may be the next object's header.
bool ReadSubtables(LineSource& lines, SubtableMap& subtables, std::string& line, bool more) {
    subtables.Clear();
    while (more && BeginsWith(line, kSubtableBegin)) {
        PropertyTable table;
        const std::string name = SubtableName(line);
        if (!ReadSubtable(lines, table)) return false;
        subtables.At(name) = std::move(table);
        more = lines.Next(line);
        if (more && !BeginsWith(line, kSubtableBegin)) {
            lines.GiveBack();
            more = false;
        }
    }
    return true;
}

bool ReadBodyAndSubtables(LineSource& lines, PropertyTable& body, SubtableMap& subtables) {
    std::string line;
    bool more = false;
    return ReadBody(lines, body, line, more) && ReadSubtables(lines, subtables, line, more);
}

// ---- Writing.

std::size_t LongestColumn(const PropertyTable& table) {
    std::size_t rows = 0;
    for (const auto& entry : table.Entries()) rows = std::max(rows, entry.second.size());
    return rows;
}

// The shortest text that reads back as exactly x. For a double that is not
// whole it always holds a point or an exponent, so it reads as a Double.
std::string ShortestRoundTrip(double x) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

// ---- Checks before saving.

bool HoldsTabOrLineEnd(const std::string& text) { return text.find_first_of("\t\r\n") != std::string::npos; }

// Blanks (space, VT, FF), TAB or line ends: header and begin lines are split
// at blanks and trimmed on the right.
bool HoldsWhiteSpace(const std::string& text) { return text.find_first_of(" \t\r\n\v\f") != std::string::npos; }

// Why a value cannot be written so that it reads back, or the empty text.
std::string ValueProblem(const PropertyValue& value) {
    if (value.IsString() && HoldsTabOrLineEnd(value.GetString())) return "holds a TAB or line end";
    if (value.GetKind() == PropertyKind::Double && !std::isfinite(value.GetDouble())) {
        return "is a Double that is NaN or infinite";
    }
    return std::string();
}

bool AllEmptyText(const PropertyVector& values) {
    return std::all_of(values.begin(), values.end(),
                       [](const PropertyValue& v) { return ObjectFileText(v).empty(); });
}

std::string BodyProblem(const PropertyTable& body) {
    for (const std::string& name : body.Keys()) {
        const PropertyVector& values = *body.Find(name);
        if (HoldsTabOrLineEnd(name)) return "property name " + name + " holds a TAB or line end";
        if (BeginsWith(name, kSubtableBegin)) return "property name " + name + " begins with SubTableBegin";
        if (IsBlank(name) && AllEmptyText(values)) return "a property with a blank name has only empty values";
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::string problem = ValueProblem(values[k]);
            if (!problem.empty()) return "value " + std::to_string(k + 1) + " of property " + name + " " + problem;
        }
    }
    return std::string();
}

std::string SubtableProblem(const std::string& subtable, const PropertyTable& table) {
    if (HoldsWhiteSpace(subtable)) return "subtable name " + subtable + " holds a blank, TAB or line end";
    const bool oneColumn = table.Size() == 1;
    for (const std::string& column : table.Keys()) {
        const PropertyVector& values = *table.Find(column);
        const std::string where = " of column " + column + " in subtable " + subtable;
        if (HoldsTabOrLineEnd(column)) return "column name " + column + " in subtable " + subtable + " holds a TAB or line end";
        // A lone column writes its name as the header line and each value
        // as a row: an empty one would be a blank line, and a header that
        // reads as the end line would be a table without columns.
        if (oneColumn && column.empty()) return "the only column of subtable " + subtable + " has an empty name";
        if (oneColumn && IsEndLineInPlaceOfHeader(column)) {
            return "the only column of subtable " + subtable + " has a name beginning with SubTableEnd";
        }
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::string row = "row " + std::to_string(k + 1) + where;
            const std::string problem = ValueProblem(values[k]);
            if (!problem.empty()) return row + " " + problem;
            if (oneColumn && ObjectFileText(values[k]).empty()) return row + " is empty in the only column";
        }
    }
    return std::string();
}

std::string ObjectProblem(const Object& object) {
    if (object.m_Name.empty()) return "its name is empty";
    if (HoldsWhiteSpace(object.m_Name)) return "its name holds a blank, TAB or line end";
    if (HoldsWhiteSpace(object.m_Type)) return "its type holds a blank, TAB or line end";
    std::string problem = BodyProblem(object.m_Body);
    for (const std::string& name : object.m_Subtables.Keys()) {
        if (!problem.empty()) break;
        problem = SubtableProblem(name, *object.m_Subtables.Find(name));
    }
    return problem;
}

}  // namespace

std::optional<std::vector<Object>> MatchObjectsInFile(const std::vector<std::string>& handlePatterns,
                                                      const std::string& typePattern, const std::string& fileName,
                                                      std::string& error) {
    std::vector<Object> read;
    if (!ReadObjectFile(fileName, read, error)) return std::nullopt;
    std::vector<std::string> patterns;
    for (const std::string& pattern : handlePatterns) patterns.push_back(BaseName(pattern));
    const std::string type = ToUpper(typePattern);
    std::vector<Object> matches;
    for (const Object& object : read) {
        if (!WildcardMatch(ToUpper(object.m_Type), type)) continue;
        for (const std::string& pattern : patterns) {
            if (WildcardMatch(object.m_Name, pattern)) matches.push_back(object);
        }
    }
    return matches;
}

PropertyMatrix StoreLoadedObjects(const std::vector<Object>& objects) {
    ObjectPool& pool = ObjectPool::Instance();
    PropertyMatrix rows;
    rows.reserve(objects.size());
    for (const Object& object : objects) {
        const std::string handle = pool.Add(object.m_Name, object.m_Type, object);
        rows.push_back(PropertyVector{PropertyValue(handle), PropertyValue(object.m_Type)});
    }
    return rows;
}

std::string ObjectFileText(const PropertyValue& value) {
    if (value.GetKind() != PropertyKind::Double) return value.ToFileText();
    const double x = value.GetDouble();
    const std::string fixed = value.ToFileText();
    double back = 0.0;
    if (ParseDouble(fixed, back) && back == x) return fixed;
    return ShortestRoundTrip(x);
}

void WriteObject(std::ostream& out, const Object& object) {
    out << kHeaderStart << object.m_Type << ' ' << object.m_Name << '\n';
    WriteObjectBody(out, object.m_Body);
    for (const std::string& name : object.m_Subtables.Keys()) WriteSubtable(out, name, *object.m_Subtables.Find(name));
}

void WriteObjectBody(std::ostream& out, const PropertyTable& body) {
    for (const std::string& name : body.Keys()) {
        const PropertyVector& values = *body.Find(name);
        out << name;
        if (values.empty()) out << '\t';
        for (const PropertyValue& value : values) out << '\t' << ObjectFileText(value);
        out << '\n';
    }
}

void WriteSubtable(std::ostream& out, const std::string& name, const PropertyTable& table) {
    out << kSubtableBegin << ' ' << name << '\n';
    if (!table.Empty()) {
        const std::vector<std::string>& columns = table.Keys();
        for (std::size_t j = 0; j < columns.size(); ++j) out << (j > 0 ? "\t" : "") << columns[j];
        out << '\n';
        const std::size_t rows = LongestColumn(table);
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const PropertyVector& column = *table.Find(columns[j]);
                if (j > 0) out << '\t';
                if (i < column.size()) out << ObjectFileText(column[i]);
            }
            out << '\n';
        }
    }
    out << kSubtableEnd << '\n';
}

bool ReadObject(std::istream& in, Object& out) {
    LineSource lines(in);
    std::string line;
    while (lines.Next(line)) {
        std::string type;
        std::string name;
        if (!ParseHeader(line, type, name)) continue;
        PropertyTable body;
        SubtableMap subtables;
        if (!ReadBodyAndSubtables(lines, body, subtables)) continue;
        out.m_Name = std::move(name);
        out.m_Type = std::move(type);
        out.m_Body = std::move(body);
        out.m_Subtables = std::move(subtables);
        return true;
    }
    return false;
}

void SkipByteOrderMark(std::istream& in) {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    const std::streampos start = in.tellg();
    char read[3] = {};
    if (in.read(read, 3) && std::equal(read, read + 3, kMark)) return;
    in.clear();
    in.seekg(start);
}

namespace {

std::string CannotLoad(const std::string& fileName, const std::string& why) {
    return "Err: Cannot load objects from file " + fileName + ": " + why + ".";
}

// The start of a line for a message: long lines are cut.
std::string Shown(const std::string& line) {
    constexpr std::size_t kShown = 60;
    return line.size() <= kShown ? line : line.substr(0, kShown) + "...";
}

// Every block of the stream, refusing the first line that is neither blank
// nor part of a well-formed block.
bool ReadEveryBlock(std::istream& in, const std::string& fileName, std::vector<Object>& objects,
                    std::string& error) {
    LineSource lines(in);
    std::string line;
    while (lines.Next(line)) {
        if (lines.Number() > kMaxObjectFileLines) {
            error = CannotLoad(fileName, "it has more than " + std::to_string(kMaxObjectFileLines) + " lines");
            return false;
        }
        if (IsBlank(line)) continue;
        Object object;
        if (!ParseHeader(line, object.m_Type, object.m_Name)) {
            error = "Err: Line " + std::to_string(lines.Number()) + " of file " + fileName +
                    " is not part of an object: " + Shown(line);
            return false;
        }
        const std::size_t header = lines.Number();
        if (!ReadBodyAndSubtables(lines, object.m_Body, object.m_Subtables)) {
            error = "Err: Line " + std::to_string(lines.Number()) + " of file " + fileName +
                    " cannot be read as part of object " + object.m_Name + " (from line " +
                    std::to_string(header) + ").";
            return false;
        }
        objects.push_back(std::move(object));
    }
    return true;
}

}  // namespace

bool ReadObjectFile(const std::string& fileName, std::vector<Object>& objects, std::string& error) {
    objects.clear();
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(fileName, code);
    // A file that is not there reads as no objects, as one that cannot be opened.
    if (!std::filesystem::exists(status)) return true;
    if (!std::filesystem::is_regular_file(status)) {
        error = CannotLoad(fileName, "it is not a regular file");
        return false;
    }
    const std::uintmax_t bytes = std::filesystem::file_size(fileName, code);
    if (!code && bytes > kMaxObjectFileBytes) {
        error = CannotLoad(fileName, "it is larger than " + std::to_string(kMaxObjectFileBytes) + " bytes");
        return false;
    }
    std::ifstream file(fileName, std::ios::binary);
    if (!file.is_open()) return true;
    SkipByteOrderMark(file);
    std::vector<Object> read;
    if (!ReadEveryBlock(file, fileName, read, error)) return false;
    objects = std::move(read);
    return true;
}

bool ReadObjectBody(std::istream& in, PropertyTable& body, SubtableMap& subtables) {
    LineSource lines(in);
    return ReadBodyAndSubtables(lines, body, subtables);
}

bool CheckObjectSavable(const Object& object, const std::string& handle, const std::string& type,
                        std::string& error) {
    const std::string problem = ObjectProblem(object);
    if (problem.empty()) return true;
    error = "Err: Object " + handle + " of type " + type + " cannot be saved: " + problem + ".";
    return false;
}

bool SaveObjs(const std::vector<std::string>& handles, const std::vector<std::string>& types,
              const std::string& fileName, bool append, std::string& error) {
    if (handles.size() != types.size()) {
        error = "Err: Handles and ObjectTypes must have same size.";
        return false;
    }
    // Find never creates a type or a name, so a refused call leaves the store
    // exactly as it was.
    const ObjectPool& pool = ObjectPool::Instance();
    std::vector<const Object*> objects;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const Object* object = pool.Find(handles[i], types[i]);
        if (object == nullptr) {
            error = "Err: Object " + handles[i] + " of type " + types[i] + " does not exist in the pool.";
            return false;
        }
        if (!CheckObjectSavable(*object, handles[i], types[i], error)) return false;
        objects.push_back(object);
    }
    std::ofstream file(fileName, append ? std::ios::app : std::ios::trunc);
    if (!file.is_open()) {
        error = "Could not open file " + fileName;
        return false;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i > 0 || append) file << '\n';
        WriteObject(file, *objects[i]);
    }
    // Closing flushes; a failed write or flush leaves the stream failed.
    file.close();
    if (!file) {
        error = "Err: Problem saving objects to file " + fileName;
        return false;
    }
    return true;
}

std::optional<PropertyMatrix> LoadObjs(const std::string& handlePattern, const std::string& typePattern,
                                       const std::string& fileName, std::string& error) {
    return LoadObjsByList({handlePattern}, typePattern, fileName, error);
}

std::optional<PropertyMatrix> LoadObjsByList(const std::vector<std::string>& handlePatterns,
                                             const std::string& typePattern, const std::string& fileName,
                                             std::string& error) {
    const std::optional<std::vector<Object>> objects = MatchObjectsInFile(handlePatterns, typePattern, fileName, error);
    if (!objects) return std::nullopt;
    return StoreLoadedObjects(*objects);
}
