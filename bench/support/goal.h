// One figure beside the goal it is held to, in the same form in every
// benchmark's summary:
//
//   std::printf("ratio %s\n", benchsupport::AtMost(ratio, 1.5).c_str());
//       ratio 1.23x (goal: at most 1.5x)
//   benchsupport::AtLeast(190.4, 20)            190.40x (goal: at least 20x)
//   benchsupport::AtMost(9.2, 30, " ms", 1)      9.2 ms (goal: at most 30 ms)
//
// Plain C++, so every benchmark can use it, Syntaxer's included.
#pragma once

#include <cstdio>
#include <string>

namespace benchsupport {

namespace detail {

// The goal as written: "1.0", "1.5", "0.25", "20"; whole goals under ten keep
// one decimal so that a ratio goal reads as one.
inline std::string GoalNumber(double goal) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", goal);
    std::string result = text;
    if (result.find_first_of(".e") == std::string::npos && goal < 10) result += ".0";
    return result;
}

inline std::string Held(double value, const char* relation, double goal, const char* unit, int decimals) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f%s (goal: %s %s%s)", decimals, value, unit, relation,
                  GoalNumber(goal).c_str(), unit);
    return text;
}

} // namespace detail

// "<value><unit> (goal: at most <goal><unit>)"
inline std::string AtMost(double value, double goal, const char* unit = "x", int decimals = 2) {
    return detail::Held(value, "at most", goal, unit, decimals);
}

// "<value><unit> (goal: at least <goal><unit>)"
inline std::string AtLeast(double value, double goal, const char* unit = "x", int decimals = 2) {
    return detail::Held(value, "at least", goal, unit, decimals);
}

} // namespace benchsupport
