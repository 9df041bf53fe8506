// Resident-memory figures of the running benchmark, read from /proc (Linux).
// Plain C++, so every benchmark can use it, Syntaxer's included.
//
//   benchsupport::ResetPeak();
//   const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
//   ... work ...
//   const std::int64_t growth = benchsupport::StatusBytes("VmHWM:") - before;
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace benchsupport {

// One figure of /proc/self/status in bytes ("VmRSS:" current, "VmHWM:" peak);
// 0 when it cannot be read.
inline std::int64_t StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0) return std::atoll(line.c_str() + length) * 1024;
    return 0;
}

// Starts a new peak ("VmHWM:" falls back to the current size); false when the
// kernel does not allow it.
inline bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    return static_cast<bool>(clear << "5" << std::flush);
}

} // namespace benchsupport
