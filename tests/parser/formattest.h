// Helpers of the formatter's tests: settings, the on-channel tokens and the
// comments of a text, the statements of a script, and the round trip (the
// formatted text parses again to the same tokens, keeps its comments, and a
// second run changes nothing).
#pragma once

#include "parser/format.h"
#include "parser/sqllexer.h"
#include "parser/sqlparse.h"
#include "parser/vocabulary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace formattest {

using namespace recognizer;
using namespace sqlparse;

inline std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

inline std::u16string s16(const std::string& s) {
    return Utf8ToUtf16(s);
}

inline TFormatterSettings Settings(TFormatCase kw = fcUpper, TFormatCase id = fcUnchange,
                                   bool newlineAtComma = true, int commaAmount = 1) {
    TFormatterSettings s;
    s.SetKeywordCase(kw);
    s.SetIdentCase(id);
    s.SetNewlineAtComma(newlineAtComma);
    s.SetCommaNewlineAmount(commaAmount);
    return s;
}

// The formatted text, or "<unchanged>" when FormatSql refused (and then
// left the text as it was).
inline std::string Format(const std::string& sql, const TFormatterSettings& settings = Settings()) {
    std::u16string text = s16(sql);
    if (!FormatSql(settings, text)) {
        EXPECT_EQ(s8(text), sql) << "a refused text must stay as it was";
        return "<unchanged>";
    }
    return s8(text);
}

struct Golden {
    const char* in;
    const char* out;
};

inline void CheckAll(std::initializer_list<Golden> cases, const TFormatterSettings& settings = Settings()) {
    for (const Golden& g : cases)
        EXPECT_EQ(Format(g.in, settings), g.out) << g.in;
}

inline std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// The on-channel tokens of a text, with the letters of keywords, names and
// numbers folded (the settings may change them), and its comments with their
// line ends normalised.
struct Tokens {
    std::vector<std::pair<int, std::u16string>> words;
    std::vector<std::u16string> comments;
    bool operator==(const Tokens&) const = default;
};

// A comment's text with its line ends normalised, the blanks at the start
// of its later lines (which follow the indentation) and its final line end
// left out.
inline std::u16string CommentText(const std::u16string& text) {
    std::u16string out;
    bool lineStart = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t ch = text[i];
        if (ch == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') continue;
            ch = u'\n';
        }
        if (lineStart && (ch == u' ' || ch == u'\t')) continue;
        lineStart = ch == u'\n';
        out += ch;
    }
    while (!out.empty() && out.back() == u'\n')
        out.pop_back();
    return out;
}

inline Tokens Lex(const std::u16string& text) {
    Tokens out;
    auto tokens = make<TAntlrCommonTokenStream>(make<TSqliteLexer>(make<TAntlrStringStream>(text)));
    for (const Ref<IToken>& t : tokens->getTokens()) {
        const int type = t->GetType();
        if (type == kEOF || type == SPACE) continue;
        if (type == SL_COMMENT || type == ML_COMMENT) {
            out.comments.push_back(CommentText(t->getText()));
            continue;
        }
        const bool folded = IsKeyword(type) || type == ID || type == INT || type == TFLOAT;
        const bool quoted = !t->getText().empty() && t->getText()[0] == u'[';
        out.words.emplace_back(type, folded && !quoted ? Lower(t->getText()) : t->getText());
    }
    return out;
}

// Where two token lists first differ, for a failure message.
inline std::string FirstDifference(const Tokens& expected, const Tokens& actual) {
    auto show = [](const std::vector<std::pair<int, std::u16string>>& words, std::size_t at) {
        std::string out;
        for (std::size_t i = at >= 5 ? at - 5 : 0; i < words.size() && i < at + 5; ++i) {
            out += i == at ? "[" : "";
            out += s8(words[i].second);
            out += i == at ? "] " : " ";
        }
        return out;
    };
    std::size_t i = 0;
    while (i < expected.words.size() && i < actual.words.size() && expected.words[i] == actual.words[i])
        ++i;
    if (i < expected.words.size() || i < actual.words.size())
        return std::string("token ")
            .append(std::to_string(i))
            .append(": expected ...")
            .append(show(expected.words, i))
            .append("... got ...")
            .append(show(actual.words, i))
            .append("...");
    std::size_t c = 0;
    while (c < expected.comments.size() && c < actual.comments.size() &&
           expected.comments[c] == actual.comments[c])
        ++c;
    return std::string("comment ")
        .append(std::to_string(c))
        .append(" of ")
        .append(std::to_string(expected.comments.size()))
        .append(" expected, ")
        .append(std::to_string(actual.comments.size()))
        .append(" written");
}

// The statements of a script, each with its semicolon.
inline std::vector<std::u16string> Statements(const std::u16string& script) {
    std::vector<std::u16string> out;
    auto tokens = make<TAntlrCommonTokenStream>(make<TSqliteLexer>(make<TAntlrStringStream>(script)));
    std::u16string current;
    bool trigger = false; // inside CREATE TRIGGER, only the ";" after END ends it
    int last = kEOF;
    for (const Ref<IToken>& t : tokens->getTokens()) {
        const int type = t->GetType();
        if (type == kEOF) break;
        current += t->getText();
        if (type == T_TRIGGER) trigger = true;
        if (type == SEMI && (!trigger || last == T_END)) {
            out.push_back(current);
            current.clear();
            trigger = false;
        }
        if (type != SPACE && type != SL_COMMENT && type != ML_COMMENT) last = type;
    }
    if (!Lex(current).words.empty()) out.push_back(current);
    return out;
}

inline bool ParsesCleanly(const std::u16string& text) {
    TSqlParse parse(text);
    parse.Run(&TSqliteParser::sql_script);
    return parse.errorCount() == 0;
}

// The twelve settings of a round trip: each keyword case with each comma
// setting (0: no breaks, else a break after every that many commas); the
// identifier case goes round with the keyword case.
inline std::vector<TFormatterSettings> RoundTripSettings() {
    std::vector<TFormatterSettings> out;
    const TFormatCase cases[] = {fcUnchange, fcUpper, fcLower, fcFirstUpper};
    for (TFormatCase kw : cases)
        for (int comma : {0, 1, 3})
            out.push_back(Settings(kw, cases[(kw + 1) % 4], comma != 0, comma));
    return out;
}

inline std::string Describe(const TFormatterSettings& s) {
    return std::string("keywords ")
        .append(std::to_string(s.KeywordCase()))
        .append(", names ")
        .append(std::to_string(s.IdentCase()))
        .append(", comma breaks ")
        .append(s.NewlineAtComma() ? std::to_string(s.CommaNewlineAmount()) : std::string("off"));
}

// Formats a text that parses cleanly and checks the round trip; on a
// failure, adds one and says where. The source's tokens may be given when
// the caller has them already.
inline void CheckRoundTrip(const std::u16string& sql, const TFormatterSettings& settings,
                           const Tokens& source) {
    std::u16string once = sql;
    ASSERT_TRUE(FormatSql(settings, once)) << Describe(settings) << "\n" << s8(sql).substr(0, 2000);
    const Tokens formatted = Lex(once);
    ASSERT_TRUE(formatted == source) << Describe(settings) << "\n" << FirstDifference(source, formatted);
    // FormatSql refuses a text with a syntax error: formatting again also
    // parses the formatted text.
    std::u16string twice = once;
    ASSERT_TRUE(FormatSql(settings, twice)) << Describe(settings) << ": the formatted text does not parse\n"
                                            << s8(once).substr(0, 2000);
    ASSERT_TRUE(twice == once) << Describe(settings) << "\n" << s8(once).substr(0, 2000);
}

inline void CheckRoundTrip(const std::u16string& sql, const TFormatterSettings& settings) {
    CheckRoundTrip(sql, settings, Lex(sql));
}

// Formats each statement that the parser accepts under every setting of a
// round trip. Returns how many statements were formatted; stops at the first
// statement that fails.
inline int RoundTrip(const std::vector<std::u16string>& statements) {
    int formatted = 0;
    for (const std::u16string& sql : statements) {
        if (!ParsesCleanly(sql)) continue;
        ++formatted;
        const Tokens source = Lex(sql);
        for (const TFormatterSettings& settings : RoundTripSettings()) {
            CheckRoundTrip(sql, settings, source);
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "in " << s8(sql);
                return formatted;
            }
        }
    }
    return formatted;
}

} // namespace formattest
