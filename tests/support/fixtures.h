// The shared sample data of the tests (the Chinook scripts and dumps), found
// through CORVALE_FIXTURES. Without it a test that needs a sample skips with a
// message; where the CI environment variable is set it fails instead, so that
// a continuous-integration run never passes on a missing sample.
//
// Plain C++ (no Qt), for every layer's tests:
//
//   TEST(Lexer, Chinook) {
//       REQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");   // GoogleTest
//       ...                                                // script: full path
//   }
//   QREQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");       // QtTest, QString
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The folder in CORVALE_FIXTURES, empty when the variable is unset or empty.
inline std::string FixturesDir() {
    const char* folder = std::getenv("CORVALE_FIXTURES");
    return folder ? std::string(folder) : std::string();
}

// The full path of a sample file, empty when it cannot be read.
inline std::string FixturePath(const std::string& name) {
    const std::string folder = FixturesDir();
    if (folder.empty()) return std::string();
    const std::string path = folder + "/" + name;
    return std::ifstream(path, std::ios::binary).good() ? path : std::string();
}

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// True when the CI environment variable is set (to anything but "" or "0").
inline bool InCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0";
}

inline std::string MissingFixture(const std::string& name) {
    return "the sample file " + name + " is not available (set CORVALE_FIXTURES to the folder that holds it)";
}

} // namespace testsupport

// Ends the test for a missing sample file: skipped outside CI, failed in CI.
#define MISSING_FIXTURE(name)                                                                                \
    do {                                                                                                     \
        if (::testsupport::InCI()) GTEST_FAIL() << ::testsupport::MissingFixture(name);                      \
        GTEST_SKIP() << ::testsupport::MissingFixture(name);                                                 \
    } while (false)

// Declares `const std::string var` with the full path of the sample file, or
// ends the test as MISSING_FIXTURE does.
#define REQUIRE_FIXTURE(var, name)                                                                           \
    const std::string var = ::testsupport::FixturePath(name);                                                \
    if (var.empty()) MISSING_FIXTURE(name)

// The same two for QtTest; QREQUIRE_FIXTURE declares `const QString var`.
#define QMISSING_FIXTURE(name)                                                                               \
    do {                                                                                                     \
        if (::testsupport::InCI()) QFAIL(::testsupport::MissingFixture(name).c_str());                       \
        QSKIP(::testsupport::MissingFixture(name).c_str());                                                  \
    } while (false)

#define QREQUIRE_FIXTURE(var, name)                                                                          \
    const QString var = QString::fromStdString(::testsupport::FixturePath(name));                            \
    if (var.isEmpty()) QMISSING_FIXTURE(name)
