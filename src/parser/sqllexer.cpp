#include "parser/sqllexer.h"

#include "parser/dfa/lexer_dfa28.inc"

namespace sqlparse {

using recognizer::EEarlyExitException;
using recognizer::EMismatchedSetException;
using recognizer::ENoViableAltException;
using recognizer::ICharStream;
using recognizer::kEOF;
using recognizer::Ref;
using recognizer::TAntlrBaseRecognizer;
using recognizer::TDfaTables;
using recognizer::TRecognizerSharedState;

namespace {

namespace dfa28 = tables::lexer_dfa28;

const TDfaTables& Dfa28Tables() {
    static const TDfaTables tables = TDfaTables::Unpack(dfa28::kEot, dfa28::kEof, dfa28::kMin, dfa28::kMax,
                                                        dfa28::kAccept, dfa28::kSpecial, dfa28::kTransition);
    return tables;
}

// Character classes of the token rules.
inline bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool isHexDigit(int c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// SIMPLE_LETTER: A..Z, "_", a..z and U+0080..U+FFFE.
inline bool isLetter(int c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xFFFE);
}
inline bool isBlank(int c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
// A character that continues a name or a number running into one: letters,
// digits and "$".
inline bool isNameChar(int c) {
    return isLetter(c) || isDigit(c) || c == '$';
}

// Decision numbers of the rules' loops and choices, as their exceptions carry them.
enum Decision : int {
    kSpaceLoop = 1,
    kLineCommentBody = 2,
    kLineCommentEnd = 3,
    kBlockCommentBody = 4,
    kDoubleEquals = 5,
    kBackquoteBody = 6,
    kQuoteBody = 7,
    kDoubleQuoteBody = 8,
    kFractionDigits = 9,    // digits after a leading "."
    kFractionExponent = 10, // exponent after them
    kExponentSign = 11,
    kExponentDigits = 12,
    kHexDigits = 13,
    kIntegerDigits = 14,
    kIntegerPoint = 15,
    kPointDigits = 16, // digits after "1."
    kIntegerExponent = 17,
    kLeadingPoint = 18, // "." with or without digits
    kHexPrefix = 19,
    kExponentMarker = 20,
    kNumberForm = 21, // ".5", "0x1F" or "12"
    kBracketBody = 22,
    kQuestionDigits = 23,
    kQuestionDigitsLoop = 24,
    kVariableName = 25,
    kBlobDigits = 26,
    kIdentifierBody = 27,
    kNumberRunsOn = 28,    // a number followed by a letter, a digit or "$"
    kParameterNumber = 29, // "?N" outside 1..999
    kParameterSuffix = 30, // "$a(" without ")" in the same word
    kRegisterNumber = 31,  // "#" and a digit
};

} // namespace

// ---------------------------------------------------------------------------
// Decision 28

TAntlrDFA28::TAntlrDFA28(TAntlrBaseRecognizer* recognizer)
    : TAntlrDFA(recognizer, dfa28::kDecision, Dfa28Tables()) {
    marksInput = false; // no lexer rule rewinds to an unnamed mark
}

std::u16string TAntlrDFA28::getDescription() const {
    return std::u16string(dfa28::kDescription);
}

// ---------------------------------------------------------------------------
// Lexer

TSqliteLexer::TSqliteLexer(Ref<ICharStream> in, TRecognizerSharedState* st) : TAntlrLexer(std::move(in), st) {
    useSharedLiterals(&KeywordTable());
}

int TSqliteLexer::predictToken(int& failedState) {
    // The walk of TAntlrDFA::predict over the same tables, looking ahead with
    // la(k): the lexer's automaton has no special states and never consumes.
    const TDfaTables& t = Dfa28Tables();
    const int n = t.stateCount();
    int s = 0;
    for (int k = 1;; ++k) {
        if (s < 0 || s >= n) break;
        const std::size_t i = static_cast<std::size_t>(s);
        if (t.accept[i] >= 1) return t.accept[i];
        const int c = la(k);
        const int lo = static_cast<std::uint16_t>(t.min[i]);
        const int hi = static_cast<std::uint16_t>(t.max[i]);
        int next = -1;
        if (lo <= c && c <= hi) {
            const std::uint32_t at = t.rowStart[i] + static_cast<std::uint32_t>(c - lo);
            if (at < t.rowStart[i + 1]) next = t.rowData[at];
        } else if (t.eot[i] < 0 && c == kEOF && t.eof[i] >= 0 && t.eof[i] < n) {
            const int alt = t.accept[static_cast<std::size_t>(t.eof[i])];
            if (alt >= 1) return alt;
        }
        if (next < 0) next = t.eot[i];
        if (next < 0) break;
        s = next;
    }
    failedState = s;
    return 0;
}

void TSqliteLexer::setToken(int type, int channel) {
    state->_type = type;
    state->channel = channel;
}

void TSqliteLexer::mTokens() {
    if (!dfa28) dfa28 = make<TAntlrDFA28>(this);
    int failedState = 0;
    const int alt = predictToken(failedState);
    if (alt == 0) {
        // A character that starts no token: reported and dropped, as nextToken
        // does with a raised no-viable-alternative, without the cost of a raise.
        const ENoViableAltException e(dfa28->getDescription(), dfa28->getDecisionNumber(), failedState,
                                      input);
        ReportError(e);
        recover(e);
        skip();
        return;
    }
    switch (alt) {
    case 1:
        mSPACE();
        break;
    case 2:
        mSL_COMMENT();
        break;
    case 3:
        mMINUS();
        break;
    case 4:
        mLP();
        break;
    case 5:
        mRP();
        break;
    case 6:
        mSEMI();
        break;
    case 7:
        mPLUS();
        break;
    case 8:
        mSTAR();
        break;
    case 9:
        mML_COMMENT();
        break;
    case 10:
        mSLASH();
        break;
    case 11:
        mREM();
        break;
    case 12:
        mEQ();
        break;
    case 13:
        mLE();
        break;
    case 14:
        mNE();
        break;
    case 15:
        mLSHIFT();
        break;
    case 16:
        mLESS_THAN();
        break;
    case 17:
        mGE();
        break;
    case 18:
        mRSHIFT();
        break;
    case 19:
        mGT();
        break;
    case 20:
        mNE_LEGAL();
        break;
    case 21:
        mBITOR();
        break;
    case 22:
        mCONCAT();
        break;
    case 23:
        mCOMMA();
        break;
    case 24:
        mBITAND();
        break;
    case 25:
        mBITNOT();
        break;
    case 26:
        mSTRING_LITERAL1();
        break;
    case 27:
        mSTRING_LITERAL2();
        break;
    case 28:
        mSTRING_LITERAL3();
        break;
    case 29:
        mNUMBERIC();
        break;
    case 30:
        mID_1();
        break;
    case 31:
        mVARIABLE_1();
        break;
    case 32:
        mVARIABLE_2();
        break;
    case 33:
        mBLOB();
        break;
    case 34:
        mID_2();
        break;
    default:
        break;
    }
}

// SPACE: ( U+0009 | U+000A | U+000C | U+000D | " " )+, hidden.
void TSqliteLexer::mSPACE() {
    int count = 0;
    while (isBlank(la(1))) {
        eat();
        ++count;
    }
    if (count < 1) throw EEarlyExitException(kSpaceLoop, input);
    setToken(SPACE, kHiddenChannel);
}

// SL_COMMENT: "--" ~( LF | CR )* ( NEW_LINE | end of input ), hidden.
void TSqliteLexer::mSL_COMMENT() {
    match(u"--");
    for (int c = la(1); c != kEOF && c != '\n' && c != '\r'; c = la(1))
        eat();
    if (la(1) == '\n' || la(1) == '\r') mNEW_LINE();
    setToken(SL_COMMENT, kHiddenChannel);
}

// NEW_LINE: one CR or one LF.
void TSqliteLexer::mNEW_LINE() {
    const int c = la(1);
    if (c == '\r' || c == '\n') {
        eat();
        return;
    }
    EMismatchedSetException e(nullptr, input);
    recover(e);
    throw e;
}

void TSqliteLexer::mMINUS() {
    match('-');
    setToken(MINUS);
}
void TSqliteLexer::mLP() {
    match('(');
    setToken(LP);
}
void TSqliteLexer::mRP() {
    match(')');
    setToken(RP);
}
void TSqliteLexer::mSEMI() {
    match(';');
    setToken(SEMI);
}
void TSqliteLexer::mPLUS() {
    match('+');
    setToken(PLUS);
}
void TSqliteLexer::mSTAR() {
    match('*');
    setToken(STAR);
}

// ML_COMMENT: "/*" ( "*" not before "/" | ~"*" )* ( "*/" | end of input ),
// hidden. Comments do not nest; one left open runs to the end of the text, as
// the engine reads it.
void TSqliteLexer::mML_COMMENT() {
    match(u"/*");
    for (;;) {
        const int c = la(1);
        if (c == kEOF) break;
        if (c == '*' && la(2) == '/') {
            match(u"*/");
            break;
        }
        eat();
    }
    setToken(ML_COMMENT, kHiddenChannel);
}

void TSqliteLexer::mSLASH() {
    match('/');
    setToken(SLASH);
}
void TSqliteLexer::mREM() {
    match('%');
    setToken(REM);
}

// EQ: "=" or "==".
void TSqliteLexer::mEQ() {
    match('=');
    if (la(1) == '=') match('=');
    setToken(EQ);
}

void TSqliteLexer::mLE() {
    match(u"<=");
    setToken(LE);
}
void TSqliteLexer::mNE() {
    match(u"<>");
    setToken(NOT_EQ);
}
void TSqliteLexer::mLSHIFT() {
    match(u"<<");
    setToken(LSHIFT);
}
void TSqliteLexer::mLESS_THAN() {
    match('<');
    setToken(LESS_THAN);
}
void TSqliteLexer::mGE() {
    match(u">=");
    setToken(GE);
}
void TSqliteLexer::mRSHIFT() {
    match(u">>");
    setToken(RSHIFT);
}
void TSqliteLexer::mGT() {
    match('>');
    setToken(GT);
}
void TSqliteLexer::mNE_LEGAL() {
    match(u"!=");
    setToken(NOT_EQ);
}
// Two bars are BITOR, one bar is CONCAT.
void TSqliteLexer::mBITOR() {
    match(u"||");
    setToken(BITOR);
}
void TSqliteLexer::mCONCAT() {
    match('|');
    setToken(CONCAT);
}
void TSqliteLexer::mCOMMA() {
    match(',');
    setToken(COMMA);
}
void TSqliteLexer::mBITAND() {
    match('&');
    setToken(BITAND);
}
void TSqliteLexer::mBITNOT() {
    match('~');
    setToken(BITNOT);
}

// quote ( quote quote | ~quote )* quote
void TSqliteLexer::matchQuoted(char16_t quote, int) {
    match(quote);
    for (;;) {
        const int c = la(1);
        if (c == quote) {
            if (la(2) != quote) break;
            eat();
            eat();
        } else if (c == kEOF) {
            break;
        } else {
            eat();
        }
    }
    match(quote);
}

// Text in backquotes, single quotes or double quotes: all three are STRINGLITERAL.
void TSqliteLexer::mSTRING_LITERAL1() {
    matchQuoted(u'`', kBackquoteBody);
    setToken(STRINGLITERAL);
}
void TSqliteLexer::mSTRING_LITERAL2() {
    matchQuoted(u'\'', kQuoteBody);
    setToken(STRINGLITERAL);
}
void TSqliteLexer::mSTRING_LITERAL3() {
    matchQuoted(u'"', kDoubleQuoteBody);
    setToken(STRINGLITERAL);
}

// ( "0".."9" )+
void TSqliteLexer::matchDigits(int decision) {
    int count = 0;
    while (isDigit(la(1))) {
        eat();
        ++count;
    }
    if (count < 1) throw EEarlyExitException(decision, input);
}

// ( "E" | "e" ) ( "+" | "-" )? ( "0".."9" )+
void TSqliteLexer::matchExponent() {
    eat(); // the marker, tested by the caller
    if (la(1) == '+' || la(1) == '-') eat();
    matchDigits(kExponentDigits);
}

// NUMBERIC: "." digits+ exponent? (TFLOAT) | "." (DOT) | "0" ( "X" | "x" ) hex+ (INT)
//         | digits+ (INT) ( "." digits* )? (TFLOAT) exponent? (TFLOAT)
void TSqliteLexer::mNUMBERIC() {
    const int c1 = la(1);
    if (c1 == '.') {
        match('.');
        if (!isDigit(la(1))) {
            setToken(DOT);
            return;
        }
        matchDigits(kFractionDigits);
        if (la(1) == 'E' || la(1) == 'e') matchExponent();
        refuseRunOn();
        setToken(TFLOAT);
        return;
    }
    if (c1 == '0' && (la(2) == 'X' || la(2) == 'x')) {
        eat();
        eat();
        int count = 0;
        while (isHexDigit(la(1))) {
            eat();
            ++count;
        }
        if (count < 1) throw EEarlyExitException(kHexDigits, input);
        setToken(INT);
        return;
    }
    matchDigits(kIntegerDigits);
    int type = INT;
    if (la(1) == '.') {
        eat();
        while (isDigit(la(1)))
            eat();
        type = TFLOAT;
    }
    if (la(1) == 'E' || la(1) == 'e') {
        matchExponent();
        type = TFLOAT;
    }
    refuseRunOn();
    setToken(type);
}

// A decimal number that runs into a name ("1abc", "2e"): the engine reads the
// whole word as one illegal token.
void TSqliteLexer::refuseRunOn() {
    if (!isNameChar(la(1))) return;
    const EEarlyExitException e(kNumberRunsOn, input);
    while (isNameChar(la(1)))
        eat();
    throw e;
}

// ID_1: "[" ~"]"* "]" (no escape for "]").
void TSqliteLexer::mID_1() {
    match('[');
    for (int c = la(1); c != kEOF && c != ']'; c = la(1))
        eat();
    match(']');
    setToken(ID);
}

// VARIABLE_1: "?" digits*; a number names a parameter from 1 to 999.
void TSqliteLexer::mVARIABLE_1() {
    match('?');
    if (!isDigit(la(1))) {
        setToken(VARIABLE);
        return;
    }
    const EEarlyExitException outOfRange(kParameterNumber, input);
    long long number = 0;
    while (isDigit(la(1))) {
        if (number <= 999) number = number * 10 + (la(1) - '0');
        eat();
    }
    if (number < 1 || number > 999) throw outOfRange;
    setToken(VARIABLE);
}

// VARIABLE_2: ( "$" | ":" | "@" | "#" ) followed by at least one letter, digit
// or "$", with "::" allowed inside and an optional suffix in parentheses
// that runs to ")" within the same word ("$a::b(1)"). "#" and a digit is a
// register of the engine's own statements, refused in SQL text.
void TSqliteLexer::mVARIABLE_2() {
    const int c = la(1);
    if (c != '$' && c != ':' && c != '@' && c != '#') {
        EMismatchedSetException e(nullptr, input);
        recover(e);
        throw e;
    }
    if (c == '#' && isDigit(la(2))) {
        const EEarlyExitException e(kRegisterNumber, input);
        eat();
        while (isNameChar(la(1)))
            eat();
        throw e;
    }
    eat();
    int count = 0;
    for (;;) {
        const int next = la(1);
        if (isNameChar(next)) {
            eat();
            ++count;
        } else if (next == ':' && la(2) == ':') {
            eat();
            eat();
        } else if (next == '(' && count > 0) {
            const EEarlyExitException open(kParameterSuffix, input);
            eat();
            // The suffix ends at ")" or at a blank (U+000B counts here).
            for (int d = la(1); d != kEOF && d != ')' && !isBlank(d) && d != 0x0B; d = la(1))
                eat();
            if (la(1) != ')') throw open;
            eat();
            break;
        } else {
            break;
        }
    }
    if (count < 1) throw EEarlyExitException(kVariableName, input);
    setToken(VARIABLE);
}

// BLOB: ( "X" | "x" ) "'" hex* "'" with an even number of digits; anything
// else up to the next quote is one malformed token.
void TSqliteLexer::mBLOB() {
    const int c = la(1);
    if (c != 'X' && c != 'x') {
        EMismatchedSetException e(nullptr, input);
        recover(e);
        throw e;
    }
    eat();
    match('\'');
    int count = 0;
    while (isHexDigit(la(1))) {
        eat();
        ++count;
    }
    if (count % 2 != 0 || la(1) != '\'') {
        const EEarlyExitException malformed(kBlobDigits, input);
        for (int d = la(1); d != kEOF && d != '\''; d = la(1))
            eat();
        if (la(1) == '\'') eat();
        throw malformed;
    }
    match('\'');
    setToken(BLOB);
}

// SIMPLE_LETTER: A..Z, "_", a..z, U+0080..U+FFFE.
void TSqliteLexer::mSIMPLE_LETTER() {
    if (isLetter(la(1))) {
        eat();
        return;
    }
    EMismatchedSetException e(nullptr, input);
    recover(e);
    throw e;
}

// ID_2: SIMPLE_LETTER ( SIMPLE_LETTER | digit | "$" )*, then the keyword table.
void TSqliteLexer::mID_2() {
    mSIMPLE_LETTER();
    for (int c = la(1); isLetter(c) || isDigit(c) || c == '$'; c = la(1))
        eat();
    const int start = state->tokenStartCharIndex;
    setToken(TestLiteral(input->substringView(start, getCharIndex() - 1), ID));
}

} // namespace sqlparse
