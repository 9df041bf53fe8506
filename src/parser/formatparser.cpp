#include "parser/formatparser.h"

#include <algorithm>

namespace sqlparse {

using namespace recognizer;

void TFormatterSettings::Assign(const TFormatterSettings& source) {
    FKeywordCase = source.FKeywordCase;
    FIdentCase = source.FIdentCase;
    FTabAmount = source.FTabAmount;
    FNewlineAtComma = source.FNewlineAtComma;
    FFormatType = source.FFormatType;
    FCommaNewlineAmount = source.FCommaNewlineAmount;
}

std::u16string ConvertCase(std::u16string text, TFormatCase formatCase) {
    auto lower = [&text] {
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    };
    switch (formatCase) {
    case fcUnchange:
        break;
    case fcUpper:
        for (char16_t& c : text)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        break;
    case fcLower:
        lower();
        break;
    case fcFirstUpper:
        lower();
        if (!text.empty() && text[0] >= u'a' && text[0] <= u'z')
            text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
        break;
    }
    return text;
}

TFormatParser::TFormatParser(Ref<ITreeNodeStream> input, TRecognizerSharedState* state)
    : TAntlrTreeParser(std::move(input), state) {}

bool TFormatParser::IgnoredToken(int /*type*/) const {
    return true;
}

bool TFormatParser::CommentToken(int /*type*/) const {
    return false;
}

bool TFormatParser::EndsStatement(int /*type*/) const {
    return false;
}

void TFormatParser::Output(std::u16string_view text) {
    if (FTabFlag) {
        if (FTab > 0 && FSettings.TabAmount() > 0)
            FFormattedSql.append(
                static_cast<std::size_t>(FSettings.TabAmount()) * static_cast<std::size_t>(FTab), u' ');
        FTabFlag = false;
    }
    FFormattedSql.append(text);
}

void TFormatParser::OutNewline() {
    if (FNewlineFlag)
        FNewlineFlag = false;
    else
        Output(u"\r\n");
    FTabFlag = true;
}

void TFormatParser::Indent() {
    ++FTab;
    OutNewline();
}

void TFormatParser::Unindent() {
    if (FTab > 0) --FTab;
}

void TFormatParser::OutCase(std::u16string_view text, TFormatCase formatCase, bool appendSpace) {
    std::u16string s(text);
    if (appendSpace) s += u' ';
    Output(ConvertCase(std::move(s), formatCase));
}

void TFormatParser::OutKW(const Ref<ITree>& node, bool appendSpace) {
    OutCase(node->getText(), FSettings.KeywordCase(), appendSpace);
    OutComment(node);
}

void TFormatParser::OutId(const Ref<ITree>& node, bool appendSpace) {
    // A quoted or bracketed name is copied as written.
    const std::u16string text = node->getText();
    const bool quoted =
        !text.empty() && (text[0] == u'"' || text[0] == u'\'' || text[0] == u'`' || text[0] == u'[');
    OutCase(text, quoted ? fcUnchange : FSettings.IdentCase(), appendSpace);
    OutComment(node);
}

void TFormatParser::OutCommon(const Ref<ITree>& node, bool appendSpace) {
    OutCase(node->getText(), fcUnchange, appendSpace);
    OutComment(node);
}

void TFormatParser::OutOp(const Ref<ITree>& node, bool appendSpace) {
    Output(node->getText());
    if (appendSpace) Output(u" ");
}

void TFormatParser::OutVirtual(const Ref<ITree>& node) {
    const std::u16string text = node->getText();
    Output(text);
    Output(u" ");
    if (text == u",") OutNewline();
    OutComment(node);
}

void TFormatParser::OutLP() {
    Output(u"( ");
    Indent();
}

void TFormatParser::OutRP() {
    Unindent();
    OutNewline();
    Output(u") ");
}

void TFormatParser::OutComma(int& commaCount) {
    Output(u", ");
    if (!FSettings.NewlineAtComma()) return;
    if (++commaCount == FSettings.CommaNewlineAmount()) {
        FNewlineFlag = false; // the break is written even right after a comment
        OutNewline();
        commaCount = 0;
    }
}

void TFormatParser::OutComment(const Ref<ITree>& node) {
    if (!node) return;
    OutComment(node->getTokenStartIndex() + 1);
}

namespace {

// The comment's lines, each ended by CR LF; a line break at its end ends the
// last line and starts no further one.
std::vector<std::u16string> CommentLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.push_back(text.substr(start, end - start) + u"\r\n");
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    return lines;
}

// A block comment left open: it runs to the end of the text, so nothing may
// be written after it.
bool IsOpenComment(const IToken& token) {
    const std::u16string& text = token.getText();
    return text.starts_with(u"/*") && (text.size() < 4 || !text.ends_with(u"*/"));
}

} // namespace

void TFormatParser::OutComment(int startIndex) {
    if (startIndex < 0 || !input) return;
    ITokenStream* tokens = input->getTokenStream().get();
    if (!tokens) return;
    // After a statement's last word every comment not written yet waits
    // for its ";" (OutStatementEnd).
    if (!FAtEnd && ReachesStatementEnd(std::max(startIndex, FCommentCursor))) return;
    // Comments that an earlier scan could not reach (it stopped at an
    // operator, a dot or a token the tree leaves out) come first, so that
    // none is lost.
    // A comment left open waits for the end of the output.
    for (int i = FCommentCursor; i < startIndex; ++i) {
        Ref<IToken> token = tokens->get(i);
        if (!token) return;
        if (!CommentToken(token->GetType())) continue;
        if (!FAtEnd && IsOpenComment(*token)) {
            FCommentCursor = i;
            return;
        }
        WriteComment(*token);
    }
    OutCommentsFrom(std::max(startIndex, FCommentCursor),
                    [this](const IToken& token) { return IgnoredToken(token.GetType()); });
}

bool TFormatParser::ReachesStatementEnd(int startIndex) const {
    ITokenStream* tokens = input->getTokenStream().get();
    int stop = startIndex;
    for (;; ++stop) {
        const Ref<IToken> token = tokens->get(stop);
        const int type = token ? token->GetType() : kEOF;
        if (type == kEOF || !(IgnoredToken(type) || (CommentToken(type) && !IsOpenComment(*token)))) break;
    }
    // A comment left open runs to the end of the text.
    const Ref<IToken> stopper = tokens->get(stop);
    const bool open = stopper && CommentToken(stopper->GetType()) && IsOpenComment(*stopper);
    return EndsStatement(stopper && !open ? stopper->GetType() : kEOF);
}

void TFormatParser::OutCommentsFrom(int startIndex, const std::function<bool(const IToken&)>& pass) {
    ITokenStream* tokens = input ? input->getTokenStream().get() : nullptr;
    if (!tokens) return;
    int i = startIndex;
    for (;; ++i) {
        const Ref<IToken> token = tokens->get(i);
        if (!token) break;
        if (CommentToken(token->GetType())) {
            if (!FAtEnd && IsOpenComment(*token)) break;
            WriteComment(*token);
        } else if (!pass(*token)) {
            break;
        }
    }
    FCommentCursor = i;
}

void TFormatParser::OutStatementEnd() {
    Output(u";");
    // The line end of a comment inside the statement has been used by the
    // text after it: the next statement starts on a line of its own.
    FNewlineFlag = false;
    // Past the statement's own tokens (written already) to its ";", then
    // past blanks and empty statements.
    bool ended = false;
    FBlankBeforeComment = true;
    OutCommentsFrom(FCommentCursor, [this, &ended](const IToken& token) {
        const int type = token.GetType();
        if (type == kEOF) return false;
        if (EndsStatement(type)) ended = true;
        return !ended || EndsStatement(type) || IgnoredToken(type);
    });
    FBlankBeforeComment = false;
}

void TFormatParser::OutLeadingComments(int startIndex) {
    OutCommentsFrom(startIndex, [this](const IToken& token) {
        const int type = token.GetType();
        return type != kEOF && (EndsStatement(type) || IgnoredToken(type));
    });
}

void TFormatParser::OutRemainingComments() {
    if (!input || !input->getTokenStream()) return;
    FAtEnd = true;
    OutComment(input->getTokenStream()->size());
}

void TFormatParser::WriteComment(const IToken& comment) {
    const std::vector<std::u16string> lines = CommentLines(comment.getText());
    if (!lines.empty() && lines.front().starts_with(u'-')) {
        // Right after a statement's ";" a line comment keeps a blank from it.
        std::u16string all(FBlankBeforeComment ? u" " : u"");
        for (const auto& line : lines)
            all += line;
        Output(all);
    } else {
        // The comment's first line starts at the indentation; the others
        // keep their place relative to it: the blanks that put them under
        // the comment's start in the source are left out, so formatting the
        // text again puts every line where it was.
        const std::size_t column = static_cast<std::size_t>(std::max(0, comment.getCharPositionInLine()));
        for (std::size_t n = 0; n < lines.size(); ++n) {
            std::u16string_view line(lines[n]);
            line.remove_suffix(2);
            if (n > 0) {
                std::size_t blanks = 0;
                while (blanks < column && blanks < line.size() &&
                       (line[blanks] == u' ' || line[blanks] == u'\t'))
                    ++blanks;
                line.remove_prefix(blanks);
            }
            OutNewline();
            Output(line);
        }
        if (IsOpenComment(comment)) return; // the end of the text: no line break after it
        OutNewline();
    }
    FNewlineFlag = true;
    FBlankBeforeComment = false;
}

} // namespace sqlparse
