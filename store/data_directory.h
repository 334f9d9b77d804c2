// The data directory: a folder whose subfolders "Cities" and "Results" hold
// object text files of reference data (cities, country codes, calibration
// data). It is catalogued, not loaded: the catalogue records which file holds
// each object, and an object is read from its file each time it is asked for.
// Nothing read here enters the ObjectPool.
//
// Reference-data lookups look in the ObjectPool first and, when the object is
// absent there (or is a RESULTS object of another ResultsType), ask
// DataDirectory::Instance(): Contains, then Read; ListNames lists a type.
// RESULTS objects are found by FindResultsObject (store/results_object.h).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/name_map.h"
#include "store/object.h"

// The folder used until LoadObjsFromDataDirectory names another. A folder
// text may use backslashes or slashes as separators.
inline constexpr char DefaultDataDirectory[] = "C:\\Vorlin\\";

// The names of the regular files of a folder (not its subfolders, not
// recursive), sorted by byte value so that the file read last for an object
// found in several files does not depend on the platform's listing order. A
// missing or unreadable folder gives no names.
std::vector<std::string> ListFiles(const std::filesystem::path& folder);

// The filesystem path of a folder text: on platforms whose separator is the
// slash, backslashes are read as separators too.
std::filesystem::path FolderPath(const std::string& folder);

// The folder text with a trailing separator, a backslash when the text uses
// backslashes only and a slash otherwise. The empty text (the current
// directory) stays empty.
std::string WithTrailingSeparator(const std::string& folder);

class DataDirectory {
public:
    // The catalogue the add-in uses, made on first use with the default folder.
    static DataDirectory& Instance();

    // A catalogue of the folder, not yet scanned. The add-in uses Instance();
    // tests build their own.
    explicit DataDirectory(const std::string& folder = DefaultDataDirectory);

    // Name the folder and scan it at once. Always true.
    bool SetPath(const std::string& folder);
    // Name the folder; the next query scans it. Always true.
    bool SetPathNoScan(const std::string& folder);
    // Catalogue every object of the files in the folder's "Cities" and then
    // "Results" subfolders, without emptying the catalogue first: names found
    // again get their counter raised and their path replaced.
    void Scan(const std::string& folder);
    // Catalogue every object of every regular file of one folder.
    void ScanFolder(const std::filesystem::path& folder);
    // Catalogue one object under (type, BaseName(name)); returns the catalogue
    // handle "name:counter" (0 at the first registration, one more after).
    std::string Register(const std::string& name, const std::string& type, const std::string& path);

    // The queries scan the folder first when it has not been scanned.
    // Types compare ignoring case, names exactly; names may be handles.
    bool Contains(const std::string& name, const std::string& type);
    // Read the object from its catalogued file into object (name, upper-cased
    // type, body, subtables). On failure writes error and leaves object as
    // it was.
    bool Read(const std::string& name, const std::string& type, Object& object, std::string& error);
    // The catalogued names of the type in byte order (the type becomes a key).
    std::vector<std::string> ListNames(const std::string& type);
    // Every type key, ascending ignoring case.
    std::vector<std::string> ListTypes();
    // The counter of a catalogued name, -1 when it is not catalogued.
    int GetCounter(const std::string& name, const std::string& type);
    // Remove a name from the catalogue and tell the type's observers (also
    // when nothing was removed). Returns the number removed, 0 or 1.
    int Delete(const std::string& name, const std::string& type);

    // Observers of catalogue removals; not owned.
    void AddObserver(const std::string& type, ObjectObserver* observer);
    void RemoveObserver(const std::string& type, ObjectObserver* observer);
    void NotifyObservers(const std::string& name, const std::string& type, bool removed);

    // The first object of the file whose name equals name and whose type
    // equals ToUpper(type). Otherwise false with "Could not read <type> object
    // <name> from file <path>" and object unchanged.
    static bool ReadFromFile(const std::string& name, const std::string& type, const std::string& path,
                             Object& object, std::string& error);

    // The folder text, always with a trailing separator unless empty.
    const std::string& GetPath() const { return m_Path; }
    bool IsScanned() const { return m_Scanned; }

    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;

private:
    void ScanIfNeeded();

    bool m_Scanned = false;
    std::string m_Path;
    NameMap<std::map<std::string, std::string>> m_Files;
    NameMap<std::map<std::string, int>> m_Counters;
    NameMap<std::vector<ObjectObserver*>> m_Observers;
};

// Names the folder of DataDirectory::Instance() and scans it. Always true;
// error is never written (a missing folder gives an empty catalogue).
bool LoadObjsFromDataDirectory(const std::string& folder, std::string& error);
// Names the folder; the next query scans it. Always true.
bool SetDataDirectory(const std::string& folder, std::string& error);
