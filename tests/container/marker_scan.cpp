// Scans built executables for the container marker: the runtime finds its container by the first
// marker in its own file, so no binary we build may hold the eight bytes in a row.
//   container_marker_scan LIST_FILE [--name NAME...] [OTHER_TREE...]
// LIST_FILE names this tree's executables and libraries (one a line). In each other tree, files
// with the same names, or a --name (plus .exe / .dll), are scanned too. Exit 0 when none holds
// the marker.
#include "container/marker.h"
#include "platform/read_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: container_marker_scan LIST_FILE [OTHER_TREE...]\n";
        return 2;
    }
    const auto marker = vz::container::containerMarker();
    std::vector<fs::path> files;
    std::set<std::string> names;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) {
            files.emplace_back(line);
            fs::path stem = fs::path(line).filename();
            names.insert(stem.replace_extension().string());
        }
    }
    std::vector<fs::path> roots;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--name" && i + 1 < argc) {
            names.insert(argv[++i]);
        } else {
            roots.emplace_back(argv[i]);
        }
    }
    for (const auto& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            continue;
        }
        for (auto it =
                 fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) {
                break;
            }
            const std::string name = it->path().filename().string();
            if (it->is_directory(ec) && (name == "wineprefix" || name == "CMakeFiles" || name == "_deps")) {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file(ec) && (ext == ".exe" || ext == ".dll") &&
                names.count(it->path().stem().string()) != 0) {
                files.push_back(it->path());
            }
        }
    }
    int scanned = 0;
    int bad = 0;
    for (const auto& file : files) {
        const auto bytes = vz::readWholeFile(file);
        if (!bytes) {
            continue; // not built in this run
        }
        ++scanned;
        const auto hit = std::search(bytes->begin(), bytes->end(), marker.begin(), marker.end());
        if (hit != bytes->end()) {
            std::cerr << file.string() << ": holds the container marker at byte offset "
                      << (hit - bytes->begin()) << "\n";
            ++bad;
        }
    }
    std::cout << "scanned " << scanned << " binaries, " << bad << " with the marker\n";
    if (scanned == 0) {
        std::cerr << "no binaries found to scan\n";
        return 1;
    }
    return bad == 0 ? 0 : 1;
}
