#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace quillory::test {

// Writes a program directory whose one links file, `name`, holds a category "Links" with a main
// link per (title, address) and an address book with one person.
inline void WriteWebLinksFile(const std::string& programDir, const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& links) {
    std::string tree;
    std::string kinds = "[Images]\r\n";
    int node = 0;
    const auto add = [&](const std::string& line, int kind) {
        tree += line + "\r\n";
        kinds += "Im" + std::to_string(node++) + "=" + std::to_string(kind) + "\r\n";
    };
    add("About", 0);
    add("Links", 0);
    for (const auto& [title, address] : links) {
        add("\t" + title, 1);
        add("\t\t" + address, 2);
        add("\t\tNo Desc", 3);
    }
    add("Address Book", 6);
    add("\tAda", 9);
    add("\t\thttp://ada.example/", 10);
    add("\t\tNo Desc", 11);
    std::filesystem::create_directories(programDir + "Data Files");
    std::ofstream(programDir + "Quillory.Cfg", std::ios::binary)
        << "[LnkFiles]\r\nn1=" << name << "\r\n";
    std::ofstream(programDir + "Data Files/" + name + ".Dat", std::ios::binary) << tree;
    std::ofstream(programDir + "Data Files/" + name + ".Ini", std::ios::binary) << kinds;
}

} // namespace quillory::test
