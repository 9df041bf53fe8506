/*
 * Converts numbers and text between the forms the recognizer needs: integers to decimal UTF-16,
 * UTF-8 to UTF-16 and back, ASCII case folding, and a bounds-checked lookup of token names. The
 * functions share no state. The two converters do not reject bad input but put U+FFFD in its
 * place; only the name lookup throws a range error, and it builds the message with the integer
 * conversion.
 */
#include "parser/runtime/text.h"

#include "parser/runtime/errors.h"

namespace recognizer {

std::u16string IntToStr(std::int64_t value) {
    char buf[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest 64-bit value defined, as its magnitude has
    // no signed counterpart.
    std::uint64_t v = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    // Digits come out last first and are read back from the end of buf below; testing after the
    // first digit makes 0 give "0".
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    std::u16string out;
    out.reserve(n + 1);
    if (value < 0) out.push_back(u'-');
    while (n > 0)
        out.push_back(char16_t(buf[--n]));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out.push_back(char16_t(b0));
            ++i;
            continue;
        }
        int len = 0;
        std::uint32_t cp = 0;
        // Smallest value a sequence of this length may encode: C0 80 decodes to 0, below 0x80, and
        // is refused as overlong.
        std::uint32_t min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        }
        // A continuation byte in lead position leaves len at 0; a sequence cut off by the end
        // fails here, before a read past s.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only one byte is given up, so decoding resumes at the very next one: a text ending
            // in E2 82 gives two U+FFFD.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // A high surrogate counts only with a low one right after it, and the pair uses up two
        // units.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string LowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out)
        c = LowerAscii(c);
    return out;
}

const std::u16string& TokenNameAt(const TokenNames* names, int type) {
    if (!names || type < 0 || static_cast<std::size_t>(type) >= names->size())
        throw Exception(u"List index out of bounds (" + IntToStr(type) + u")");
    return (*names)[static_cast<std::size_t>(type)];
}

} // namespace recognizer
