#include "store/name_registry.h"

namespace {
// Created on the first call, so that a clash during static initialisation
// finds it whatever the order of the source files.
std::vector<RegistryClash>& Clashes() {
    static std::vector<RegistryClash> clashes;
    return clashes;
}
}  // namespace

const std::vector<RegistryClash>& RegistryClashes() { return Clashes(); }

void RecordRegistryClash(RegistryClash clash) { Clashes().push_back(std::move(clash)); }

std::string DescribeRegistryClashes() {
    std::string text;
    for (const RegistryClash& clash : Clashes()) {
        text += "Name " + clash.name + " registered twice: kept " + clash.kept + ", refused " + clash.refused + "\n";
    }
    return text;
}

std::string RegistrationOrigin(const SourceSite& where) {
    const std::string file = where.file;
    // Keep the folder and the file: the folder names the subsystem.
    std::size_t cut = file.find_last_of("/\\");
    if (cut != std::string::npos && cut > 0) cut = file.find_last_of("/\\", cut - 1);
    const std::string shortFile = cut == std::string::npos ? file : file.substr(cut + 1);
    return shortFile + ":" + std::to_string(where.line);
}
