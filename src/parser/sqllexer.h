// TSqliteLexer: the SQL lexer of grammar "Sqlite.g". It turns SQL text into
// keyword, name, literal, variable, operator and punctuation tokens, with blanks
// and comments as tokens on the hidden channel 99 so that the text can be
// rebuilt. Token types are those of the vocabulary (vocabulary.h).
//
// Errors never stop the scan: a character that starts no token, or a token cut
// short (an unterminated string, a "!" without "="), is reported and dropped,
// and each one is recorded as a lexical error at its character
// (getLexicalErrors) so that callers can refuse a text that did not lex cleanly.
#pragma once

#include "parser/runtime/dfa.h"
#include "parser/runtime/lexer.h"
#include "parser/vocabulary.h"

namespace sqlparse {

// Decision 28: which token rule matches the characters ahead.
class TAntlrDFA28 : public recognizer::TAntlrDFA {
public:
    explicit TAntlrDFA28(recognizer::TAntlrBaseRecognizer* recognizer);
    std::u16string getDescription() const override;
};

class TSqliteLexer : public recognizer::TAntlrLexer {
public:
    // CreateWithStream; the keyword table is the process-wide one.
    explicit TSqliteLexer(recognizer::Ref<recognizer::ICharStream> input,
                          recognizer::TRecognizerSharedState* state = nullptr);

    std::u16string getGrammarFileName() const override { return u"Sqlite.g"; }
    const recognizer::TokenNames* GetTokenNames() const override { return &TokenNames(); }

    void mTokens() override;

    // The token rules.
    void mSPACE();
    void mSL_COMMENT();
    void mMINUS();
    void mLP();
    void mRP();
    void mSEMI();
    void mPLUS();
    void mSTAR();
    void mML_COMMENT();
    void mSLASH();
    void mREM();
    void mEQ();
    void mLE();
    void mNE();
    void mLSHIFT();
    void mLESS_THAN();
    void mGE();
    void mRSHIFT();
    void mGT();
    void mNE_LEGAL();
    void mBITOR();
    void mCONCAT();
    void mCOMMA();
    void mBITAND();
    void mBITNOT();
    void mSTRING_LITERAL1();
    void mSTRING_LITERAL2();
    void mSTRING_LITERAL3();
    void mNUMBERIC();
    void mID_1();
    void mVARIABLE_1();
    void mVARIABLE_2();
    void mBLOB();
    void mID_2();
    void mSIMPLE_LETTER();
    void mNEW_LINE();

private:
    // Decision 28 without raising: the alternative, or 0 with the state where it failed.
    int predictToken(int& failedState);
    void setToken(int type, int channel = recognizer::kDefaultChannel);
    void matchQuoted(char16_t quote, int decision);
    void matchExponent();
    void matchDigits(int decision);
    void refuseRunOn();

    recognizer::Ref<TAntlrDFA28> dfa28;
};

} // namespace sqlparse
