/*
 * Keeps an index of the objects in a data directory's files: for each type, a name leads to the
 * path of its file and to the counter used in its handle. SetPath scans at once, while
 * SetPathNoScan only clears m_Scanned, so that the next query scans first. The index holds paths,
 * not objects, so Read opens the file again and parses it until name and type match. Changes of
 * the index and reads of files are reported to ObjectPool through CountChange.
 */
#include "store/data_directory.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>

#include "store/object_file.h"
#include "store/text.h"

// A folder that is missing or cannot be read gives an empty list, not an exception, because the
// error code makes the iterator equal to end.
std::vector<std::string> ListFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator entry(folder, ec);
    const std::filesystem::directory_iterator end;
    for (; !ec && entry != end; entry.increment(ec)) {
        std::error_code typeError;
        // The type check has its own error code, so an entry whose type cannot be read is skipped
        // without ending the walk.
        if (entry->is_regular_file(typeError)) names.push_back(entry->path().filename().string());
    }
    // Directory order is unspecified. Sorting makes it repeatable which file wins when two hold
    // the same object.
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path FolderPath(const std::string& folder) {
    // Where '/' is the separator, a backslash is an ordinary character of a file name, so data\in
    // must become data/in to mean two levels.
    if constexpr (std::filesystem::path::preferred_separator == '/') {
        return std::filesystem::path(ReplaceAll(folder, "\\", "/"));
    } else {
        return std::filesystem::path(folder);
    }
}

std::string WithTrailingSeparator(const std::string& folder) {
    // An empty folder stays empty: a separator alone would name the root instead of the current
    // directory.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
    // C:\data gets a backslash; data, a/b and a\b/c get '/'.
    const bool backslashesOnly = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    return folder + (backslashesOnly ? '\\' : '/');
}

DataDirectory& DataDirectory::Instance() {
    static DataDirectory directory;
    return directory;
}

DataDirectory::DataDirectory(const std::string& folder) : m_Path(WithTrailingSeparator(folder)) {
    for (const char* type : {"CITY", "CURVE", "VOL", "MODEL", "RESULTS", "SECURITY"}) {
        // Gives these types their entries up front, so ListTypes can name them before any object
        // is found.
        m_Files.At(type);
        m_Counters.At(type);
    }
}

bool DataDirectory::SetPath(const std::string& folder) {
    SetPathNoScan(folder);
    Scan(m_Path);
    return true;
}

bool DataDirectory::SetPathNoScan(const std::string& folder) {
    m_Path = WithTrailingSeparator(folder);
    m_Scanned = false;
    ObjectPool::Instance().CountChange();
    return true;
}

void DataDirectory::Scan(const std::string& folder) {
    const std::filesystem::path base = FolderPath(folder);
    ScanFolder(base / "Cities");
    ScanFolder(base / "Results");
    // Set even when neither folder exists, so a missing directory is not searched again at every
    // query.
    m_Scanned = true;
}

void DataDirectory::ScanFolder(const std::filesystem::path& folder) {
    for (const std::string& fileName : ListFiles(folder)) {
        const std::string path = (folder / fileName).string();
        std::ifstream file(path, std::ios::binary);
        SkipByteOrderMark(file);
        // A file may hold several objects. Reading stops at the first failure, and the objects
        // before it stay registered.
        Object object;
        while (ReadObject(file, object)) Register(object.m_Name, object.m_Type, path);
    }
}

std::string DataDirectory::Register(const std::string& name, const std::string& type, const std::string& path) {
    const std::string n = BaseName(name);
    std::map<std::string, std::string>& files = m_Files.At(type);
    // A new name starts with 0 here.
    int& counter = m_Counters.At(type)[n];
    // A counter that has run to its limit starts again at 0 rather than overflow.
    const bool known = files.count(n) != 0;
    counter = known && counter < std::numeric_limits<int>::max() ? counter + 1 : 0;
    // Must follow the test of known: written earlier, a first registration would look like a
    // repeat and get counter 1. For a repeated name the later path wins.
    files[n] = path;
    ObjectPool::Instance().CountChange();
    return n + ":" + IntToString(counter);
}

void DataDirectory::ScanIfNeeded() {
    if (!m_Scanned) Scan(m_Path);
}

bool DataDirectory::Contains(const std::string& name, const std::string& type) {
    ScanIfNeeded();
    const std::map<std::string, std::string>* files = m_Files.Find(type);
    return files != nullptr && files->count(BaseName(name)) != 0;
}

bool DataDirectory::Read(const std::string& name, const std::string& type, Object& object, std::string& error) {
    ScanIfNeeded();
    const std::string n = BaseName(name);
    if (const std::map<std::string, std::string>* files = m_Files.Find(type)) {
        const auto found = files->find(n);
        if (found != files->end()) return ReadFromFile(n, type, found->second, object, error);
    }
    // Callers test Contains first; this guards those that do not.
    error = "Could not read " + type + " object " + n + " from data directory " + m_Path;
    return false;
}

bool DataDirectory::ReadFromFile(const std::string& name, const std::string& type, const std::string& path,
                                 Object& object, std::string& error) {
    // A file may change at any time: nothing worked out from it is remembered.
    ObjectPool::Instance().CountChange();
    const std::string wantedType = ToUpper(type);
    std::ifstream file(path, std::ios::binary);
    SkipByteOrderMark(file);
    Object read;
    while (ReadObject(file, read)) {
        // The name must match exactly, letter case included, and the first match in the file is
        // taken. The caller's object is assigned only then, so a failed read leaves it as it was.
        if (read.m_Name == name && read.m_Type == wantedType) {
            object = std::move(read);
            return true;
        }
    }
    error = "Could not read " + type + " object " + name + " from file " + path;
    return false;
}

std::vector<std::string> DataDirectory::ListNames(const std::string& type) {
    ScanIfNeeded();
    std::vector<std::string> names;
    for (const auto& entry : m_Files.At(type)) names.push_back(entry.first);
    return names;
}

std::vector<std::string> DataDirectory::ListTypes() {
    ScanIfNeeded();
    std::vector<std::string> types;
    for (const auto& entry : m_Files.Entries()) types.push_back(entry.first);
    return types;
}

int DataDirectory::GetCounter(const std::string& name, const std::string& type) {
    ScanIfNeeded();
    const std::map<std::string, int>* counters = m_Counters.Find(type);
    if (counters == nullptr) return -1;
    const auto found = counters->find(BaseName(name));
    // -1 means unknown, since 0 is a valid counter.
    return found == counters->end() ? -1 : found->second;
}

int DataDirectory::Delete(const std::string& name, const std::string& type) {
    ScanIfNeeded();
    const std::string n = BaseName(name);
    int removed = 0;
    if (std::map<std::string, std::string>* files = m_Files.Find(type)) removed = static_cast<int>(files->erase(n));
    if (std::map<std::string, int>* counters = m_Counters.Find(type)) counters->erase(n);
    // Observers are told even when nothing was removed. The file on disk is not touched, so a
    // later scan can register the name again.
    NotifyObservers(n, type, true);
    return removed;
}

void DataDirectory::AddObserver(const std::string& type, ObjectObserver* observer) {
    m_Observers.At(type).push_back(observer);
}

void DataDirectory::RemoveObserver(const std::string& type, ObjectObserver* observer) {
    std::vector<ObjectObserver*>& list = m_Observers.At(type);
    // Takes out every occurrence, as an observer added twice is listed twice.
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void DataDirectory::NotifyObservers(const std::string& name, const std::string& type, bool removed) {
    ObjectPool::Instance().CountChange();
    // A copy, so that an observer that leaves while being told does not
    // disturb the walk.
    const std::vector<ObjectObserver*> observers = m_Observers.At(type);
    // An observer taken out during the walk is still in the copy and is still called, so it must
    // stay alive until the walk ends.
    for (ObjectObserver* observer : observers) observer->ObjectChanged(name, type, removed);
}

bool LoadObjsFromDataDirectory(const std::string& folder, std::string& /*error*/) {
    return DataDirectory::Instance().SetPath(folder);
}

bool SetDataDirectory(const std::string& folder, std::string& /*error*/) {
    // Returns without reading any file; LoadObjsFromDataDirectory scans before it returns.
    return DataDirectory::Instance().SetPathNoScan(folder);
}
