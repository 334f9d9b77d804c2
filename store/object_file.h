// Object text files: the writer and reader of the object file format, and the
// save and load operations behind SaveObjs and LoadObjs.
//
// A file is a sequence of object blocks separated by empty lines:
//   NEW<type> <name>
//   <property>TAB<value>TAB<value>...        one line per body property
//   SubTableBegin <subtable>                  one block per subtable
//   <column>TAB<column>...                    (absent without columns)
//   <value>TAB<value>...                      one row per value of the longest column
//   SubTableEnd
// Values are integers in decimal, doubles with 10 decimals (or, where those
// would lose digits, a form that reads back to the same double), texts between
// double quotes, empty values as nothing. Nothing is escaped. Lines end in LF;
// the reader also takes CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "store/object.h"
#include "store/property_value.h"

// The text of one value as the writer puts it in a file. Differs from
// PropertyValue::ToFileText only for a double whose 10-decimal form would
// read back as another double: it is then written in its shortest form that
// reads back exactly (1e-11, 0.1234567890123), which still reads as a Double.
std::string ObjectFileText(const PropertyValue& value);

// Write one object block: the header from m_Type and m_Name as stored, the
// body lines, then one block per subtable in key order. A property without
// values is written as its name and one TAB, so that it reads back with one
// empty value. The writer does not check that the object can be read back;
// CheckObjectSavable does.
void WriteObject(std::ostream& out, const Object& object);
void WriteObjectBody(std::ostream& out, const PropertyTable& body);
void WriteSubtable(std::ostream& out, const std::string& name, const PropertyTable& table);

// Read the next well-formed object block from the stream's position into out
// (its name as written, its type upper-cased, its body and subtables; all
// earlier contents replaced). Malformed blocks are skipped without a message.
// False when the stream is exhausted or failed; out is then unchanged.
// A line that ends a block and may begin the next one (a header directly
// after a body or a SubTableEnd line) is left in the stream for the next
// call; this needs a stream that can seek back, as files and string streams
// can.
bool ReadObject(std::istream& in, Object& out);
// The body lines and subtable blocks that follow a header. False for a
// malformed block (the lines read stay consumed).
bool ReadObjectBody(std::istream& in, PropertyTable& body, SubtableMap& subtables);

// True when ReadObject would give the object back as it is (values, kinds,
// names and their order; shorter columns come back padded with empty
// values). Otherwise false with "Err: Object <handle> of type <type> cannot
// be saved: <reason>." naming handle and type as the caller gives them.
bool CheckObjectSavable(const Object& object, const std::string& handle, const std::string& type,
                        std::string& error);

// Writes handles[i] of types[i] for every i to the file, appending (with an
// empty line before the first block) or replacing it. Every object must be
// stored and savable; no file is created or truncated otherwise. A failed
// write or close is a failure. The store is never changed.
bool SaveObjs(const std::vector<std::string>& handles, const std::vector<std::string>& types,
              const std::string& fileName, bool append, std::string& error);

// Limits of one load, far above any real object file: a load refuses a
// longer file instead of reading it into memory.
inline constexpr std::uintmax_t kMaxObjectFileBytes = 256u << 20;
inline constexpr std::size_t kMaxObjectFileLines = 16'777'216;

// A UTF-8 byte-order mark at the stream's position (as several editors begin
// a file) is skipped; any other start is left as it is.
void SkipByteOrderMark(std::istream& in);

// Every object block of a file, for a load. Stricter than ReadObject: a line
// that is neither blank nor part of a well-formed block fails the whole read
// with a message naming the line, so that nothing of a file is dropped
// without a word. A leading byte-order mark is skipped. A path that is not a
// regular file (a folder, a device, a pipe) and a file beyond the limits
// above are refused before anything is read. A file that does not exist or
// cannot be opened holds no objects. objects is replaced only on success.
bool ReadObjectFile(const std::string& fileName, std::vector<Object>& objects, std::string& error);

// Reads the file (ReadObjectFile), stores each object whose name matches the
// handle pattern (BaseName of it, star patterns, case-sensitive) and whose
// type matches the type pattern (ignoring case) with ObjectPool::Add, and
// returns one row (handle, type) of String values per store, in file order.
// A refused file stores nothing and gives no rows but the message.
std::optional<PropertyMatrix> LoadObjs(const std::string& handlePattern, const std::string& typePattern,
                                       const std::string& fileName, std::string& error);
// The same with a list of handle patterns: each object is stored once per
// pattern that matches it, in list order.
std::optional<PropertyMatrix> LoadObjsByList(const std::vector<std::string>& handlePatterns,
                                             const std::string& typePattern, const std::string& fileName,
                                             std::string& error);

// The two steps of LoadObjsByList, for callers that check the number of rows
// before anything is stored: the objects of the file to store, one entry per
// matching pattern, in file order; then their stores with ObjectPool::Add and
// the rows (handle, type).
std::optional<std::vector<Object>> MatchObjectsInFile(const std::vector<std::string>& handlePatterns,
                                                      const std::string& typePattern, const std::string& fileName,
                                                      std::string& error);
PropertyMatrix StoreLoadedObjects(const std::vector<Object>& objects);
