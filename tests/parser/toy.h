// A toy vocabulary, token source and parser for the runtime's tests.
#pragma once

#include "parser/runtime/parser.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace toy {

// The runtime's names the toy uses, one by one: a whole-namespace using
// directive in a header would reach every includer.
using recognizer::ENoViableAltException;
using recognizer::ERecognitionException;
using recognizer::IToken;
using recognizer::ITokenSource;
using recognizer::kEOF;
using recognizer::kEOR;
using recognizer::make;
using recognizer::Ref;
using recognizer::TAntlrBitset;
using recognizer::TAntlrCommonToken;
using recognizer::TAntlrCommonTokenStream;
using recognizer::TAntlrParser;
using recognizer::TokenNames;

// Token types of the toy language.
enum : int { ID = 4, SEMI = 5, EQ = 6, INT = 7, LP = 8, RP = 9, WS = 10 };

inline const TokenNames& Names() {
    static const TokenNames names = {u"<invalid>", u"<EOR>",   u"<DOWN>", u"<UP>",   u"\"ID\"", u"\"SEMI\"",
                                     u"\"EQ\"",    u"\"INT\"", u"\"LP\"", u"\"RP\"", u"\"WS\""};
    return names;
}

// Splits a text at blanks into tokens: a word of letters is ID, of digits INT,
// and ; = ( ) are punctuation. Every word sits on line 1 at its position; a
// blank becomes a hidden token on channel 99.
class WordSource : public ITokenSource {
public:
    explicit WordSource(std::u16string text) : text_(std::move(text)) {}
    Ref<IToken> nextToken() override {
        if (p_ >= text_.size()) return TAntlrCommonToken::Create(kEOF);
        const std::size_t start = p_;
        int type = ID;
        int channel = 0;
        const char16_t c = text_[p_];
        if (c == u' ') {
            while (p_ < text_.size() && text_[p_] == u' ')
                ++p_;
            type = WS;
            channel = 99;
        } else if (c == u';' || c == u'=' || c == u'(' || c == u')') {
            ++p_;
            type = c == u';' ? SEMI : c == u'=' ? EQ : c == u'(' ? LP : RP;
        } else {
            const bool digits = c >= u'0' && c <= u'9';
            while (p_ < text_.size() && text_[p_] != u' ' && text_[p_] != u';' && text_[p_] != u'=' &&
                   text_[p_] != u'(' && text_[p_] != u')')
                ++p_;
            type = digits ? INT : ID;
        }
        auto t = TAntlrCommonToken::CreateWithText(type, text_.substr(start, p_ - start));
        t->SetChannel(channel);
        t->setLine(1);
        t->setCharPositionInLine(static_cast<int>(start));
        return t;
    }
    void reset() override { p_ = 0; }

private:
    std::u16string text_;
    std::size_t p_ = 0;
};

inline Ref<TAntlrCommonTokenStream> Tokens(const std::u16string& text) {
    return make<TAntlrCommonTokenStream>(make<WordSource>(text));
}

inline TAntlrBitset Set(std::initializer_list<int> members) {
    TAntlrBitset s;
    for (int m : members)
        s.Add(m);
    return s;
}

// The toy grammar, written the way generated rules are:
//   script : ( assign )* EOF ;           catches errors: report, recover
//   assign : ID EQ value SEMI ;
//   value  : INT | ID | LP value RP ;
class ToyParser : public TAntlrParser {
public:
    using TAntlrParser::TAntlrParser;

    const TokenNames* GetTokenNames() const override { return &Names(); }
    std::u16string getGrammarFileName() const override { return u"Toy.g"; }
    void writeErrorText(const std::u16string& msg) override { reported.push_back(msg); }

    // FOLLOW sets of the element references.
    inline static const TAntlrBitset FOLLOW_assign_in_script = Set({ID});
    inline static const TAntlrBitset FOLLOW_ID_in_assign = Set({EQ});
    inline static const TAntlrBitset FOLLOW_EQ_in_assign = Set({INT, ID, LP});
    inline static const TAntlrBitset FOLLOW_value_in_assign = Set({SEMI});
    inline static const TAntlrBitset FOLLOW_SEMI_in_assign = Set({kEOR});
    inline static const TAntlrBitset FOLLOW_LP_in_value = Set({INT, ID, LP});
    inline static const TAntlrBitset FOLLOW_value_in_value = Set({RP});
    inline static const TAntlrBitset FOLLOW_RP_in_value = Set({kEOR});

    void script() {
        try {
            while (input->LA(1) == ID) {
                pushFollowSet(&FOLLOW_assign_in_script);
                assign();
                --state->_fsp;
            }
            match(input.get(), kEOF, nullptr);
        } catch (const ERecognitionException& re) {
            ReportError(re);
            recover(input.get(), re);
        }
    }

    void assign() {
        match(input.get(), ID, &FOLLOW_ID_in_assign);
        match(input.get(), EQ, &FOLLOW_EQ_in_assign);
        pushFollowSet(&FOLLOW_value_in_assign);
        value();
        --state->_fsp; // popped only when value returned normally
        match(input.get(), SEMI, &FOLLOW_SEMI_in_assign);
    }

    void value() {
        switch (input->LA(1)) {
        case INT:
            match(input.get(), INT, nullptr);
            break;
        case ID:
            match(input.get(), ID, nullptr);
            break;
        case LP:
            match(input.get(), LP, &FOLLOW_LP_in_value);
            pushFollowSet(&FOLLOW_value_in_value);
            value();
            --state->_fsp;
            match(input.get(), RP, &FOLLOW_RP_in_value);
            break;
        default:
            if (state->backtracking > 0) {
                state->failed = true;
                return;
            }
            throw ENoViableAltException(u"ENoViableAltException", 3, 0, input);
        }
    }

    std::vector<std::u16string> reported;
};

} // namespace toy
