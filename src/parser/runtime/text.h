// Text helpers of the recognizer. Recognizers work on UTF-16 text
// (std::u16string), and positions count UTF-16 code units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace recognizer {

// The names of token types, indexed by type.
using TokenNames = std::vector<std::u16string>;

// Decimal text of a number.
std::u16string IntToStr(std::int64_t value);

// UTF-8 to UTF-16; a malformed sequence gives U+FFFD for each byte it spoils.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// 'A'..'Z' folded to 'a'..'z'; every other code unit unchanged.
inline char16_t LowerAscii(char16_t c) noexcept {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
std::u16string LowerAscii(std::u16string_view text);

// The entry of a name list at type, or an exception ("List index out of bounds (%d)")
// when the list is missing or too short: a message that needs a name the list
// does not hold fails like any other list access out of range.
const std::u16string& TokenNameAt(const TokenNames* names, int type);

} // namespace recognizer
