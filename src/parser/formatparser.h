// The output side of the SQL formatter: its settings, and the base of the
// formatter walker that owns the formatted text, the indentation, the letter
// case of keywords and identifiers, the line breaks after list commas and the
// re-emission of comments (which the parser leaves out of the tree, but which
// the token stream behind the walker still holds).
#pragma once

#include "parser/runtime/treenodestream.h"

#include <functional>
#include <string>

namespace sqlparse {

using recognizer::Ref;

// The letter case of keywords or identifiers (in the order of the
// configuration's own enumeration).
enum TFormatCase { fcUnchange, fcUpper, fcLower, fcFirstUpper };

// What FormatSql formats: a script of statements, or the body of a trigger
// (optional WHEN, BEGIN, commands, END).
enum TFormatType { ftSql, ftTriggerAction };

class TFormatterSettings {
public:
    TFormatterSettings() = default;
    virtual ~TFormatterSettings() = default;
    TFormatterSettings(const TFormatterSettings&) = default;
    TFormatterSettings& operator=(const TFormatterSettings&) = default;

    // Copies all six values.
    virtual void Assign(const TFormatterSettings& source);

    TFormatCase KeywordCase() const { return FKeywordCase; }
    void SetKeywordCase(TFormatCase value) { FKeywordCase = value; }
    TFormatCase IdentCase() const { return FIdentCase; }
    void SetIdentCase(TFormatCase value) { FIdentCase = value; }
    int TabAmount() const { return FTabAmount; }
    void SetTabAmount(int value) { FTabAmount = value; }
    bool NewlineAtComma() const { return FNewlineAtComma; }
    void SetNewlineAtComma(bool value) { FNewlineAtComma = value; }
    int CommaNewlineAmount() const { return FCommaNewlineAmount; }
    void SetCommaNewlineAmount(int value) { FCommaNewlineAmount = value; }
    TFormatType FormatType() const { return FFormatType; }
    void SetFormatType(TFormatType value) { FFormatType = value; }

private:
    int FTabAmount = 2;
    TFormatType FFormatType = ftSql;
    bool FNewlineAtComma = true;
    TFormatCase FIdentCase = fcUnchange;
    TFormatCase FKeywordCase = fcUpper;
    int FCommaNewlineAmount = 1;
};

// Writes text in a letter case; only the ASCII letters change.
std::u16string ConvertCase(std::u16string text, TFormatCase formatCase);

class TFormatParser : public recognizer::TAntlrTreeParser {
public:
    explicit TFormatParser(Ref<recognizer::ITreeNodeStream> input,
                           recognizer::TRecognizerSharedState* state = nullptr);

    const TFormatterSettings& Settings() const { return FSettings; }
    // Copies the values; the walker never keeps the caller's object.
    void SetSettings(const TFormatterSettings& settings) { FSettings.Assign(settings); }

    const std::u16string& FormattedSql() const { return FFormattedSql; }
    void SetFormattedSql(std::u16string text) { FFormattedSql = std::move(text); }

    // Token types skipped while looking for comments after a word, and the
    // types that are comments. The base skips everything and finds none.
    virtual bool IgnoredToken(int type) const;
    virtual bool CommentToken(int type) const;
    // Token types that end a statement (kEOF for the end of the text). The
    // comments after a statement's last word wait for OutStatementEnd, which
    // writes them after the statement's ";". The base has none.
    virtual bool EndsStatement(int type) const;

    void Output(std::u16string_view text);
    void OutNewline();
    void Indent();
    void Unindent();
    void OutCase(std::u16string_view text, TFormatCase formatCase, bool appendSpace);
    void OutKW(const Ref<recognizer::ITree>& node, bool appendSpace = true);
    void OutId(const Ref<recognizer::ITree>& node, bool appendSpace = true);
    void OutCommon(const Ref<recognizer::ITree>& node, bool appendSpace = true);
    void OutOp(const Ref<recognizer::ITree>& node, bool appendSpace = true);
    void OutVirtual(const Ref<recognizer::ITree>& node);
    void OutLP();
    void OutRP();
    // Writes ", " and breaks the line after every CommaNewlineAmount-th comma
    // of one list; commaCount is that list's counter, starting at 0.
    void OutComma(int& commaCount);
    // Writes the comments that follow the node's first token.
    void OutComment(const Ref<recognizer::ITree>& node);
    // Writes the comments that stand from token index startIndex on: those
    // that follow directly, apart from blanks and list punctuation, and any
    // earlier one that no scan has reached yet.
    void OutComment(int startIndex);
    // Writes the ";" that ends a statement, then the comments that follow
    // the statement's last word, before and after its ";" in the text, up to
    // the next statement.
    void OutStatementEnd();
    // Writes the comments from token index startIndex up to the first
    // statement of the text, past blanks and empty statements.
    void OutLeadingComments(int startIndex);
    // Writes every comment not written yet (at the end of the text).
    void OutRemainingComments();

    int TabLevel() const { return FTab; }

private:
    void WriteComment(const recognizer::IToken& comment);
    // Writes the comments from startIndex on, past the tokens that pass()
    // lets by; a comment left open stops it until the end of the text.
    void OutCommentsFrom(int startIndex, const std::function<bool(const recognizer::IToken&)>& pass);
    // Whether the comment scan from startIndex ends at a statement's end.
    bool ReachesStatementEnd(int startIndex) const;

    bool FNewlineFlag = false;
    int FTab = 0;
    bool FTabFlag = false;
    TFormatterSettings FSettings;
    std::u16string FFormattedSql;
    int FCommentCursor = 0;           // the comments before this token index are written
    bool FAtEnd = false;              // the rest of the text is being written: a comment left open too
    bool FBlankBeforeComment = false; // a line comment written now keeps a blank before it
};

} // namespace sqlparse
