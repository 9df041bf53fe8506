// TTokenRewriteStream: a token stream that also records edits of its text
// (insert before or after a token, replace or delete a range) as programs of
// instructions, without changing the buffer. When the text is asked for, a
// program is reduced to at most one instruction per token index and applied
// while the tokens are written out.
#pragma once

#include "parser/runtime/streams.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace recognizer {

inline const std::u16string kDefaultRewriteProgram = u"default";

class TTokenRewriteStream : public TAntlrCommonTokenStream {
public:
    TTokenRewriteStream();
    explicit TTokenRewriteStream(Ref<ITokenSource> source, int channel = kDefaultChannel);

    void rollback(int instructionIndex) { rollback(kDefaultRewriteProgram, instructionIndex); }
    void rollback(const std::u16string& programName, int instructionIndex);
    void deleteProgram() { deleteProgram(kDefaultRewriteProgram); }
    void deleteProgram(const std::u16string& programName) { rollback(programName, 0); }

    void insertAfter(const Ref<IToken>& t, const std::u16string& text);
    void insertAfter(int index, const std::u16string& text);
    void insertAfter(const std::u16string& programName, const Ref<IToken>& t, const std::u16string& text);
    void insertAfter(const std::u16string& programName, int index, const std::u16string& text);
    void insertBefore(const Ref<IToken>& t, const std::u16string& text);
    void insertBefore(int index, const std::u16string& text);
    void insertBefore(const std::u16string& programName, const Ref<IToken>& t, const std::u16string& text);
    void insertBefore(const std::u16string& programName, int index, const std::u16string& text);

    void replace(int index, const std::u16string& text);
    void replace(int fromIndex, int toIndex, const std::u16string& text);
    void replace(const Ref<IToken>& indexToken, const std::u16string& text);
    void replace(const Ref<IToken>& fromToken, const Ref<IToken>& toToken, const std::u16string& text);
    void replace(const std::u16string& programName, int fromIndex, int toIndex, const std::u16string& text);
    void replace(const std::u16string& programName, const Ref<IToken>& fromToken, const Ref<IToken>& toToken,
                 const std::u16string& text);

    void Delete(int index);
    void Delete(int fromIndex, int toIndex);
    void Delete(const Ref<IToken>& indexToken);
    void Delete(const Ref<IToken>& fromToken, const Ref<IToken>& toToken);
    void Delete(const std::u16string& programName, int fromIndex, int toIndex);
    void Delete(const std::u16string& programName, const Ref<IToken>& fromToken, const Ref<IToken>& toToken);

    int getLastRewriteTokenIndex() const { return -1; }

    // The unedited text of every buffered token, hidden ones included.
    std::u16string toOriginalString();
    std::u16string toOriginalString(int start, int stop);

    // The rewritten text of the "default" program.
    std::u16string toString() override;
    std::u16string toString(int start, int stop) override;
    // Over two tokens: the unedited text.
    using TAntlrCommonTokenStream::toString;
    std::u16string toString(const std::u16string& programName);
    std::u16string toString(const std::u16string& programName, int start, int stop);

    std::u16string toDebugString() const { return {}; }
    std::u16string toDebugString(int, int) const { return {}; }

private:
    enum class OpKind { InsertBefore = 1, Replace = 2 };
    struct Op {
        OpKind kind;
        int index;
        int lastIndex;
        int instructionIndex;
        std::u16string text;
    };
    using Program = std::vector<std::optional<Op>>;

    void addOp(const std::u16string& programName, Op op);
    static std::u16string describe(const Op& op);
    // Appends what the instruction writes; gives the next token index.
    int execute(const Op& op, std::u16string& buf);
    std::unordered_map<int, Op> reduceToSingleOperationPerIndex(Program& program);
    std::u16string tokenText(int index);

    std::unordered_map<std::u16string, Program> programs_;
};

} // namespace recognizer
