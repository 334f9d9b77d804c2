/*
 * Builds objects from parallel lists of names and values, stores them in the shared ObjectPool,
 * and reads, lists and deletes them there. Most lookups cut a handle down to its base name and
 * upper-case the type, then go from the object to a property, or to a subtable and its column, and
 * copy the values out. A lookup or check that fails returns false with a message in error and
 * leaves the result argument as it was; DisplayObj, which has no error argument, returns no rows
 * instead.
 */
#include "store/object_ops.h"

#include "store/text.h"

namespace {

// The message in CreateObj spells this number out, so the two must change together.
constexpr std::size_t kMaxSubtables = 5;

// k counts from 1, and the first table carries no number: 1 gives "Table Cols", 2 gives "Table2
// Cols".
std::string TableSizeMessage(std::size_t k) {
    const std::string table = k == 1 ? "Table" : "Table" + std::to_string(k);
    return "Err: " + table + " Cols and Values are not the same size.";
}

// Names paired with vectors by position; a name repeated without regard to
// case keeps its first place and spelling and takes the later values.
PropertyTable PairUp(const std::vector<std::string>& names, const PropertyMatrix& values) {
    PropertyTable table;
    // The caller must have checked that both lists have the same length, because values is indexed
    // without a check of its own.
    for (std::size_t i = 0; i < names.size(); ++i) table.At(names[i]) = values[i];
    return table;
}

// The stored object named by handle under the upper-cased type, as the
// GetObjInfo family looks it up and words its absence.
const Object* FindForInfo(const std::string& handle, const std::string& type, std::string& n, std::string& t,
                          std::string& error) {
    // Both outputs are set before the lookup, so callers can use them in their own messages later
    // on.
    n = BaseName(handle);
    t = ToUpper(type);
    ObjectPool& pool = ObjectPool::Instance();
    if (!pool.Contains(n, t)) {
        error = "Err: Object " + n + " of type " + t + " does not exist in the pool";
        return nullptr;
    }
    // Points into the pool and not to a copy, so the callers here copy out what they need before
    // anything else changes the pool.
    return &pool.Get(n, t);
}

// The name and type serve only the message. On null the error is already set and the caller just
// returns false.
const PropertyTable* FindSubtable(const Object& o, const std::string& n, const std::string& t,
                                  const std::string& subtable, std::string& error) {
    const PropertyTable* table = o.m_Subtables.Find(subtable);
    if (table == nullptr) error = "Err: Object " + n + " of type " + t + " does not have a subtable " + subtable;
    return table;
}

// All values for a negative position, else the one at it.
bool Pick(const PropertyVector& all, int position, const std::string& outOfBounds, PropertyVector& values,
          std::string& error) {
    // Handled first because a negative number cast to an unsigned type below would become a huge
    // position. A property without values gives an empty result here and still succeeds.
    if (position < 0) {
        values = all;
        return true;
    }
    // Positions count from 0, so for two values 1 is the last one allowed. With no values at all
    // even position 0 is refused.
    if (static_cast<std::size_t>(position) >= all.size()) {
        error = outOfBounds;
        return false;
    }
    // The result is a vector also for a single value: position 1 of 3 and 4 gives a vector holding
    // just 4.
    values.assign(1, all[static_cast<std::size_t>(position)]);
    return true;
}

// One vector per entry of a table: the entry's name, then its values.
PropertyMatrix NamedVectors(const PropertyTable& table) {
    PropertyMatrix matrix;
    for (const std::string& key : table.Keys()) {
        // An entry Age with 0 and 1 becomes the vector Age, 0, 1. An entry without values still
        // gives its name, and vectors of different length are not padded.
        PropertyVector v{PropertyValue(key)};
        const PropertyVector& values = *table.Find(key);
        v.insert(v.end(), values.begin(), values.end());
        matrix.push_back(std::move(v));
    }
    return matrix;
}

bool FirstValue(const std::string& handle, const std::string& type, const std::string& property,
                PropertyValue& out, std::string& error) {
    PropertyVector values;
    // Position 0 makes a property without values fail as out of bounds, so on success the vector
    // holds exactly one value and front is valid.
    if (!GetObjProperty(handle, type, property, 0, values, error)) return false;
    out = values.front();
    return true;
}

// Lays a table out in rows: its name, a heading, then the values, with a blank first cell in the
// heading and value rows. Age with 0, 1, 5 and Rate with 0.01, 0.002 give five rows, the last
// being blank, 5, blank. A table without columns gives the name and a heading of one blank.
void AppendSubtableRows(const std::string& name, const PropertyTable& table, PropertyMatrix& rows) {
    const PropertyValue blank(std::string{});
    rows.push_back(PropertyVector{PropertyValue(name)});
    PropertyVector heading{blank};
    std::size_t longest = 0;
    for (const std::string& column : table.Keys()) {
        heading.emplace_back(column);
        // The longest column sets the number of rows, so it must be known before the first value
        // row is built.
        longest = std::max(longest, table.Find(column)->size());
    }
    rows.push_back(std::move(heading));
    for (std::size_t r = 0; r < longest; ++r) {
        PropertyVector row{blank};
        for (const std::string& column : table.Keys()) {
            const PropertyVector& values = *table.Find(column);
            // Columns may differ in length, and the check keeps the index inside the shorter ones.
            row.push_back(r < values.size() ? values[r] : blank);
        }
        rows.push_back(std::move(row));
    }
}

}  // namespace

// Makes the whole object first and stores it in the last step, so a wrong size in any table leaves
// the pool unchanged. The limit on tables is tested before the sizes, and the body before the
// tables, which decides the message when several things are wrong.
bool CreateObj(const std::string& name, const std::string& type, const std::vector<std::string>& bodyNames,
               const PropertyMatrix& bodyValues, const std::vector<SubtableArgs>& tables, std::string& handle,
               std::string& error) {
    if (tables.size() > kMaxSubtables) {
        error = "Err: At most 5 subtables can be given.";
        return false;
    }
    Object object;
    // A name passed as a full handle loses its counter here; the pool assigns the number, and Add
    // returns the resulting handle.
    object.m_Name = BaseName(name);
    object.m_Type = ToUpper(type);
    if (bodyNames.size() != bodyValues.size()) {
        error = "Err: Property name and value vectors are not the same size.";
        return false;
    }
    object.m_Body = PairUp(bodyNames, bodyValues);
    for (std::size_t k = 0; k < tables.size(); ++k) {
        const SubtableArgs& table = tables[k];
        if (table.columns.size() != table.values.size()) {
            // The index counts from 0 and the message from 1, so a mismatch in the second table is
            // reported as Table2.
            error = TableSizeMessage(k + 1);
            return false;
        }
        object.SetSubtable(table.name, PairUp(table.columns, table.values));
    }
    handle = ObjectPool::Instance().Add(object.m_Name, object.m_Type, object);
    return true;
}

bool GetObj(const std::string& handle, const std::string& type, std::string& outHandle, std::string& error) {
    const std::string n = BaseName(handle);
    ObjectPool& pool = ObjectPool::Instance();
    if (!pool.Contains(n, type)) {
        error = "Object " + n + " of type " + type + " does not exist.";
        return false;
    }
    // Returns the current counter whatever number the caller's handle had: asking for M1:5 when
    // the counter stands at 1 gives M1:1.
    outHandle = n + ":" + IntToString(pool.GetCounter(n, type));
    return true;
}

// A negative propertyNumber returns all values, and 0 or more picks one, counted from 0. The
// message depends on which step fails: object, property or position.
bool GetObjProperty(const std::string& handle, const std::string& type, const std::string& property,
                    int propertyNumber, PropertyVector& values, std::string& error) {
    std::string n, t;
    const Object* o = FindForInfo(handle, type, n, t, error);
    if (o == nullptr) return false;
    const PropertyVector* all = o->m_Body.Find(property);
    if (all == nullptr) {
        error = "Err: Object " + n + " of type " + t + " does not have property " + property + ".";
        return false;
    }
    return Pick(*all, propertyNumber, "Err: PropertyNumber is out of bounds", values, error);
}

bool GetObjBody(const std::string& handle, const std::string& type, PropertyMatrix& body, std::string& error) {
    std::string n, t;
    const Object* o = FindForInfo(handle, type, n, t, error);
    if (o == nullptr) return false;
    // Each property becomes one vector with its name in front, so a caller finds the first value
    // at index 1.
    body = NamedVectors(o->m_Body);
    return true;
}

// Goes from object to subtable to column and stops at the first one missing, so the error names
// the outermost part that was not found.
bool GetObjColumn(const std::string& handle, const std::string& type, const std::string& subtable,
                  const std::string& column, int rowNumber, PropertyVector& values, std::string& error) {
    std::string n, t;
    const Object* o = FindForInfo(handle, type, n, t, error);
    if (o == nullptr) return false;
    const PropertyTable* table = FindSubtable(*o, n, t, subtable, error);
    if (table == nullptr) return false;
    const PropertyVector* all = table->Find(column);
    if (all == nullptr) {
        error = "Err: Object " + n + " of type " + t + " does not have a column " + column + " in subtable " +
                subtable + ".";
        return false;
    }
    // The row is checked against this column alone. In a ragged table row 2 can exist in Age with
    // three values and be out of bounds in Rate with two.
    return Pick(*all, rowNumber, "Err: RowNumber is out of bounds", values, error);
}

bool GetObjSubtable(const std::string& handle, const std::string& type, const std::string& subtable,
                    PropertyMatrix& table, std::string& error) {
    std::string n, t;
    const Object* o = FindForInfo(handle, type, n, t, error);
    if (o == nullptr) return false;
    const PropertyTable* found = FindSubtable(*o, n, t, subtable, error);
    if (found == nullptr) return false;
    // The result holds one vector per column, without padding, unlike the rows DisplayObj builds
    // from the same table.
    table = NamedVectors(*found);
    return true;
}

// Converts the first value of any kind through ToString, so the kind alone is no reason to fail; a
// missing property or one without values is.
bool GetObjPropertyString(const std::string& handle, const std::string& type, const std::string& property,
                          std::string& out, std::string& error) {
    PropertyValue first;
    if (!FirstValue(handle, type, property, first, error)) return false;
    out = first.ToString();
    return true;
}

bool GetObjPropertyInt(const std::string& handle, const std::string& type, const std::string& property,
                       int& out, std::string& error) {
    PropertyValue first;
    if (!FirstValue(handle, type, property, first, error)) return false;
    // A number outside the 32-bit range is refused rather than cut.
    if (first.GetKind() == PropertyKind::Double) {
        // Only a Double can lie outside the range, so other kinds go straight to GetInt.
        const double x = first.GetDouble();
        // The limits lie just outside the int range, so 2147483647.9 passes, as its whole part
        // still fits, and 2147483648.0 does not. The test is written as a negation so that NaN,
        // for which both comparisons are false, is refused too.
        if (!(x > -2147483649.0 && x < 2147483648.0)) {
            error = "Err: Property " + property + " of object " + BaseName(handle) +
                    " is not within the range of an integer.";
            return false;
        }
    }
    out = first.GetInt();
    return true;
}

// Needs no range check like the one for integers, since a Double can be handed over as it is.
bool GetObjPropertyDouble(const std::string& handle, const std::string& type, const std::string& property,
                          double& out, std::string& error) {
    PropertyValue first;
    if (!FirstValue(handle, type, property, first, error)) return false;
    out = first.GetDouble();
    return true;
}

PropertyMatrix DisplayObj(const std::string& handle, const std::string& type) {
    ObjectPool& pool = ObjectPool::Instance();
    PropertyMatrix rows;
    // An object that is not there gives no rows and no message, the same result as an object with
    // neither body nor subtables.
    if (!pool.Contains(handle, type)) return rows;
    const Object& o = pool.Get(handle, type);
    rows = NamedVectors(o.m_Body);
    for (const std::string& name : o.m_Subtables.Keys()) {
        // The separating row goes between parts only. An object without a body therefore starts
        // directly with the name of its first subtable.
        if (!rows.empty()) rows.push_back(PropertyVector{PropertyValue(std::string{})});
        AppendSubtableRows(name, *o.m_Subtables.Find(name), rows);
    }
    return rows;
}

bool DisplaySubtableNames(const std::string& handle, const std::string& type, std::vector<std::string>& names,
                          std::string& error) {
    const std::string n = BaseName(handle);
    const std::string t = ToUpper(type);
    ObjectPool& pool = ObjectPool::Instance();
    if (!pool.Contains(n, t)) {
        error = "Object " + n + " of type " + t + " does not exist in the pool.";
        return false;
    }
    // An object without subtables succeeds with an empty list, so callers must look at the return
    // value to tell it from a missing object.
    names = pool.Get(n, t).m_Subtables.Keys();
    return true;
}

int DeleteObjs(const std::vector<std::string>& handles, const std::vector<std::string>& types) {
    int count = 0;
    // Handles and types are paired by position. When the lists differ in length the surplus
    // entries are ignored, without an error.
    for (std::size_t i = 0; i < handles.size() && i < types.size(); ++i) {
        count += ObjectPool::Instance().Delete(BaseName(handles[i]), ToUpper(types[i]));
    }
    return count;
}

int DeleteEveryObject() {
    ObjectPool& pool = ObjectPool::Instance();
    int count = 0;
    for (const std::string& type : pool.ListTypes()) {
        // The names are held in a vector of their own, so the deletions below do not disturb the
        // list being walked.
        const std::vector<std::string> names = pool.ListNames(type);
        // DeleteObjs wants one type per handle, so the type is repeated: three names get three
        // copies of it.
        count += DeleteObjs(names, std::vector<std::string>(names.size(), type));
    }
    // Comes after the loop because the types become empty only once their objects are gone.
    pool.ForgetEmptyTypes();
    return count;
}
