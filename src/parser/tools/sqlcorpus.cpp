// sqlcorpus: compares the SQL parser with the engine over scripts or the
// CREATE statements of database files (see corpus.h) and prints, for each
// file, the differences grouped by cause.
//
//   sqlcorpus [--library <engine library>] <file.sql | file.db>...
#include "corpus.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    std::string library = "libsqlcipher.so.0";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--library" && i + 1 < argc)
            library = argv[++i];
        else
            files.push_back(arg);
    }
    if (files.empty()) {
        std::cerr << "usage: sqlcorpus [--library <engine library>] <file.sql | file.db>...\n";
        return 2;
    }
    int status = 0;
    for (const std::string& file : files) {
        std::u16string text;
        sqlcorpus::TComparison comparison;
        std::string error;
        if (!sqlcorpus::LoadCorpus(file, text, error) ||
            !sqlcorpus::Compare(text, comparison, error, library)) {
            std::cerr << file << ": " << error << "\n";
            status = 1;
            continue;
        }
        std::cout << sqlcorpus::Report(std::filesystem::path(file).filename().string(), text, comparison);
    }
    return status;
}
