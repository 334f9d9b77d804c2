// The object-file reader on any bytes: LoadObjs reads the bytes as a file and
// either stores what the block reader finds there or refuses the file and
// stores nothing; every stored object that the save check accepts is saved
// with SaveObjs and must read back as the same object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "store/object_file.h"

namespace {

const MemoryFile& InputFile() {
    static const MemoryFile file("ombry-fuzz-objects");
    return file;
}
// Every well-formed block of the file, as the tolerant reader finds them.
std::vector<Object> ReadBlocks(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    SkipByteOrderMark(file);
    std::vector<Object> objects;
    Object object;
    while (ReadObject(file, object)) objects.push_back(object);
    return objects;
}

const MemoryFile& SavedFile() {
    static const MemoryFile file("ombry-fuzz-saved");
    return file;
}

// The object as the reader gives it back after a save: every subtable column
// padded with empty values to the length of the longest.
Object Padded(Object object) {
    for (const std::string& name : object.m_Subtables.Keys()) {
        PropertyTable& table = *object.m_Subtables.Find(name);
        std::size_t rows = 0;
        for (const std::string& column : table.Keys()) rows = std::max(rows, table.Find(column)->size());
        for (const std::string& column : table.Keys()) table.Find(column)->resize(rows);
    }
    return object;
}

void ExpectSameTable(const PropertyTable& want, const PropertyTable& got, const std::string& where) {
    if (want.Keys() != got.Keys()) FuzzFail("%s: names or their order differ", where.c_str());
    for (const std::string& key : want.Keys()) {
        const PropertyVector& a = *want.Find(key);
        const PropertyVector& b = *got.Find(key);
        if (a.size() != b.size()) {
            FuzzFail("%s, %s: %zu values, %zu back", where.c_str(), key.c_str(), a.size(), b.size());
        }
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (!SameValue(a[k], b[k])) {
                FuzzFail("%s, %s, value %zu: %s, back %s", where.c_str(), key.c_str(), k + 1,
                         Describe(a[k]).c_str(), Describe(b[k]).c_str());
            }
        }
    }
}

void ExpectSameObject(const Object& want, const Object& got, const char* stage) {
    const std::string where = std::string(stage) + ", object " + want.m_Name + " of type " + want.m_Type;
    if (want.m_Name != got.m_Name || want.m_Type != got.m_Type) {
        FuzzFail("%s: came back as %s of type %s", where.c_str(), got.m_Name.c_str(), got.m_Type.c_str());
    }
    ExpectSameTable(want.m_Body, got.m_Body, where + ", body");
    if (want.m_Subtables.Keys() != got.m_Subtables.Keys()) FuzzFail("%s: subtables differ", where.c_str());
    for (const std::string& name : want.m_Subtables.Keys()) {
        ExpectSameTable(*want.m_Subtables.Find(name), *got.m_Subtables.Find(name), where + ", subtable " + name);
    }
}

struct Stored {
    std::string handle;
    std::string type;
};

// One entry per stored (name, type), in the order first stored; a later
// object of the same name and type replaced the earlier one in the store.
std::vector<Stored> DistinctStores(const PropertyMatrix& rows) {
    std::vector<Stored> stores;
    for (const PropertyVector& row : rows) {
        if (row.size() != 2 || !row[0].IsString() || !row[1].IsString()) FuzzFail("LoadObjs row is not (handle, type)");
        const Stored s{row[0].GetString(), row[1].GetString()};
        bool seen = false;
        for (const Stored& t : stores) seen = seen || (BaseName(t.handle) == BaseName(s.handle) && t.type == s.type);
        if (!seen) stores.push_back(s);
    }
    return stores;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemoryFile& input = InputFile();
    input.Fill(data, size);

    // The well-formed blocks of the file, then what LoadObjs stores of it: one
    // row per block, or nothing when it refuses the file. A refused file's
    // blocks are stored by hand, so that the save check still sees them.
    const std::vector<Object> read = ReadBlocks(input.Path());
    std::string error;
    const std::optional<PropertyMatrix> loaded = LoadObjs("*", "*", input.Path(), error);
    PropertyMatrix rows;
    if (loaded) {
        rows = *loaded;
        if (rows.size() != read.size()) FuzzFail("LoadObjs stored %zu objects of %zu read", rows.size(), read.size());
    } else {
        if (error.rfind("Err: ", 0) != 0) FuzzFail("LoadObjs refused the file with \"%s\"", error.c_str());
        if (!ListObjects().empty()) FuzzFail("a refused load stored objects");
        rows = StoreLoadedObjects(read);
    }

    // The store holds the last object read under each name and type.
    const ObjectPool& pool = ObjectPool::Instance();
    const std::vector<Stored> stores = DistinctStores(rows);
    std::vector<Object> saved;
    std::vector<std::string> handles;
    std::vector<std::string> types;
    for (const Stored& s : stores) {
        const Object* object = pool.Find(s.handle, s.type);
        if (object == nullptr) FuzzFail("LoadObjs gave handle %s of type %s, not in the store", s.handle.c_str(), s.type.c_str());
        const Object* last = nullptr;
        for (const Object& r : read) {
            if (BaseName(r.m_Name) == BaseName(s.handle) && r.m_Type == s.type) last = &r;
        }
        if (last == nullptr) FuzzFail("stored %s of type %s was never read", s.handle.c_str(), s.type.c_str());
        ExpectSameObject(*last, *object, "stored");
        std::string error;
        if (!CheckObjectSavable(*object, s.handle, s.type, error)) continue;
        saved.push_back(*object);
        handles.push_back(s.handle);
        types.push_back(s.type);
    }

    // Whatever the check lets through must read back as it was.
    const MemoryFile& output = SavedFile();
    output.Clear();
    if (!SaveObjs(handles, types, output.Path(), false, error)) FuzzFail("SaveObjs failed: %s", error.c_str());
    const std::vector<Object> back = ReadBlocks(output.Path());
    std::vector<Object> strict;
    if (!ReadObjectFile(output.Path(), strict, error)) FuzzFail("a saved file is refused: %s", error.c_str());
    if (strict.size() != back.size()) FuzzFail("a saved file loads %zu objects of %zu", strict.size(), back.size());
    if (back.size() != saved.size()) FuzzFail("saved %zu objects, read back %zu", saved.size(), back.size());
    for (std::size_t i = 0; i < saved.size(); ++i) ExpectSameObject(Padded(saved[i]), back[i], "saved");

    // Leave the store empty for the next input.
    ObjectPool& store = ObjectPool::Instance();
    for (const Stored& s : stores) store.Delete(s.handle, s.type);
    store.ForgetEmptyTypes();
    return 0;
}
