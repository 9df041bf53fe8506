// Shared by the table generators under src/parser/tools: writing a generated
// file, or checking that the committed copy is what the generator makes now.
#pragma once

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace generator {

inline bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Writes text to path, or with check set compares it with the file there.
// Returns the process exit code.
inline int emit(const std::string& text, const std::string& path, bool check, const std::string& generator) {
    if (check) {
        std::string committed;
        if (!readFile(path, committed)) {
            std::cerr << generator << ": cannot read " << path << "\n";
            return 1;
        }
        if (committed != text) {
            std::size_t line = 1;
            for (std::size_t i = 0; i < std::min(committed.size(), text.size()) && committed[i] == text[i];
                 ++i)
                if (text[i] == '\n') ++line;
            std::cerr << path << " differs from what " << generator << " makes now (from line " << line
                      << "); run the generator and commit its output\n";
            return 1;
        }
        return 0;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::cerr << generator << ": cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

[[noreturn]] inline void fail(const std::string& where, const std::string& message) {
    std::cerr << where << ": " << message << "\n";
    std::exit(2);
}

} // namespace generator
