/*
 * Adapts QScintilla's SQL lexer to SQLite and to the user's colour rules. The lexer asks
 * keywords() for the word list of each set, and a word found in set 1, 5, 6 or 7 is drawn in the
 * style that ApplyRules coloured for that set. The set numbers and the style names in ApplyRules
 * therefore have to change together. ApplyRules can be run again whenever the rules, the font or
 * the palette change, as it sets every style anew.
 */
#include "sqlhighlighter.h"

#include "completionwords.h"

#include "db/dmglobal.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <initializer_list>

namespace {

// The core functions of the engine, lower case.
const char* const kFunctionWords =
    "abs avg changes char coalesce count date datetime glob group_concat hex ifnull instr julianday "
    "last_insert_rowid length like likelihood likely load_extension lower ltrim max min nullif printf "
    "quote random randomblob replace round rtrim soundex sqlite_compileoption_get "
    "sqlite_compileoption_used sqlite_source_id sqlite_version strftime substr sum time total "
    "total_changes trim typeof unicode unlikely upper zeroblob";

// Builds the blank-separated form that Scintilla expects of a word list, with no blank at either
// end.
QByteArray Join(std::span<const char* const> words) {
    QByteArray joined;
    for (const char* word : words) {
        if (!joined.isEmpty()) joined += ' ';
        joined += word;
    }
    return joined;
}

// Takes the first colour that is set, a negative number meaning unset. With rgb -1 and fallback
// 0x336699 the result is red 0x33, green 0x66, blue 0x99; with both at -1 it is the system colour.
QColor ColorOf(int rgb, int fallback, const QColor& system) {
    if (rgb < 0) rgb = fallback;
    if (rgb < 0) return system;
    return QColor::fromRgb(static_cast<QRgb>(rgb) | 0xFF000000u);
}

} // namespace

const QString TSqlHighlightLexer::kMain = QStringLiteral("Default");
const QString TSqlHighlightLexer::kKeywords = QStringLiteral("Keywords");
const QString TSqlHighlightLexer::kPragma = QStringLiteral("Pragma");
const QString TSqlHighlightLexer::kOperator = QStringLiteral("Operator");
const QString TSqlHighlightLexer::kDataType = QStringLiteral("DataType");
const QString TSqlHighlightLexer::kFunctions = QStringLiteral("Functions");
const QString TSqlHighlightLexer::kIdentifier = QStringLiteral("Identifier");
const QString TSqlHighlightLexer::kString = QStringLiteral("String");
const QString TSqlHighlightLexer::kComment = QStringLiteral("Comment");

TSqlHighlightLexer::TSqlHighlightLexer(QObject* parent) : QsciLexerSQL(parent) {
    setQuotedIdentifiers(true); // `name` is a name too
}

const char* TSqlHighlightLexer::keywords(int set) const {
    // The lists are static because callers receive bare pointers into them; a local array would be
    // gone on return. They are joined once, at the first call.
    static const QByteArray keywordWords = Join(CompletionWords::Keywords());
    static const QByteArray pragmaWords = Join(CompletionWords::Pragmas());
    // The literal has to begin with a blank, or its first word would merge with the last one of
    // DataTypes().
    static const QByteArray typeWords = Join(CompletionWords::DataTypes()) + " bigint boolean char clob date "
                                                                             "datetime decimal double float "
                                                                             "int numeric smallint time "
                                                                             "timestamp tinyint varchar";
    switch (set) {
    case 1:
        return keywordWords.constData();
    case 5:
        return pragmaWords.constData();
    case 6:
        return typeWords.constData();
    case 7:
        return kFunctionWords;
    default:
        // Null gives the remaining sets no words. As this overrides the base method, the base
        // lexer's own lists for them do not apply either.
        return nullptr;
    }
}

void TSqlHighlightLexer::ApplyRules(const THighlighterRules& rules, const QFont& font) {
    const QPalette palette = QApplication::palette();
    const THighlightRange* main = rules.FindRange(kMain);
    const THighlightAttributes plain = main ? main->DefaultAttributes : THighlightAttributes();
    // Resolved once here, so that a range without a background ends on the same paper as the
    // default style.
    const QColor paper = ColorOf(plain.Background, -1, palette.color(QPalette::Base));
    setDefaultFont(font);
    setDefaultColor(ColorOf(plain.Foreground, -1, palette.color(QPalette::Text)));
    setDefaultPaper(paper);

    const auto apply = [&](const THighlightAttributes& a, std::initializer_list<int> styles) {
        QFont styled = font;
        styled.setBold(a.Bold);
        styled.setItalic(a.Italic);
        styled.setUnderline(a.Underline);
        for (int style : styles) {
            setFont(styled, style);
            // An unset colour falls back on its own, so a rule may set just the foreground and
            // keep the main background. Bold, italic and underline have no unset state and always
            // come from the rule itself.
            setColor(ColorOf(a.Foreground, plain.Foreground, palette.color(QPalette::Text)), style);
            setPaper(ColorOf(a.Background, plain.Background, paper), style);
        }
    };
    const auto attributes = [&](const QString& name) {
        const THighlightRange* range = rules.FindRange(name);
        return range ? range->DefaultAttributes : plain;
    };
    // Every style first takes the plain text's look; the rules then set theirs.
    for (int style = 0; style <= QuotedOperator; ++style)
        apply(plain, {style});
    // Numbers have no range of their own; their look is a second set of attributes within the main
    // range.
    apply(main ? main->NumberAttributes : plain, {Number});
    apply(attributes(kKeywords), {Keyword, PlusKeyword});
    apply(attributes(kPragma), {KeywordSet5});
    apply(attributes(kDataType), {KeywordSet6});
    apply(attributes(kFunctions), {KeywordSet7});
    apply(attributes(kOperator), {Operator, QuotedOperator});
    // In SQLite a double-quoted word is a name, as are bracketed and
    // backticked ones; only single quotes make a string.
    apply(attributes(kIdentifier), {Identifier, QuotedIdentifier, DoubleQuotedString});
    apply(attributes(kString), {SingleQuotedString});
    apply(attributes(kComment), {Comment, CommentLine, CommentDoc, CommentLineHash, CommentDocKeyword,
                                 CommentDocKeywordError, PlusComment});
}
