/*
 * Records edits against token indexes and applies them only when text is asked for, so the
 * buffered tokens keep their own text. Inserts, replaces and deletes all end in addOp, which
 * appends to a named program; programs are separate edit lists over the same tokens. Rendering
 * reduces a program to at most one operation per index, then walks the tokens and lets each
 * operation it meets write its text and say where to go on.
 */
#include "parser/runtime/tokenrewritestream.h"

#include "parser/runtime/errors.h"

#include <algorithm>
#include <map>

namespace recognizer {

TTokenRewriteStream::TTokenRewriteStream() {
    // Creates the default program up front, with room for a hundred instructions before it has to
    // grow.
    programs_[kDefaultRewriteProgram].reserve(100);
}

TTokenRewriteStream::TTokenRewriteStream(Ref<ITokenSource> source, int channel)
    : TAntlrCommonTokenStream(std::move(source), channel) {
    programs_[kDefaultRewriteProgram].reserve(100);
}

// Keeps the instructions numbered below instructionIndex and drops the rest: 2 on a program of
// five keeps 0 and 1. A value past the end changes nothing, a negative one clears the program, and
// an unknown name is ignored without creating a program.
void TTokenRewriteStream::rollback(const std::u16string& programName, int instructionIndex) {
    auto it = programs_.find(programName);
    if (it == programs_.end()) return;
    const std::size_t keep =
        static_cast<std::size_t>(std::clamp<long long>(instructionIndex, 0, it->second.size()));
    it->second.resize(keep);
}

// Appends to the named program, which is created here on first use. An instruction's number is its
// position in the program, the same number rollback cuts at.
void TTokenRewriteStream::addOp(const std::u16string& programName, Op op) {
    Program& program = programs_[programName];
    op.instructionIndex = static_cast<int>(program.size());
    program.emplace_back(std::move(op));
}

void TTokenRewriteStream::insertAfter(const Ref<IToken>& t, const std::u16string& text) {
    insertAfter(kDefaultRewriteProgram, t, text);
}
void TTokenRewriteStream::insertAfter(int index, const std::u16string& text) {
    insertAfter(kDefaultRewriteProgram, index, text);
}
void TTokenRewriteStream::insertAfter(const std::u16string& programName, const Ref<IToken>& t,
                                      const std::u16string& text) {
    insertAfter(programName, t ? t->getTokenIndex() : -1, text);
}
void TTokenRewriteStream::insertAfter(const std::u16string& programName, int index,
                                      const std::u16string& text) {
    // An insert after a token shares its index with an insert before the next one. After the last
    // of five tokens, index 4, it lands on 5, where no token stands; toString writes such text at
    // the end.
    insertBefore(programName, index + 1, text);
}
void TTokenRewriteStream::insertBefore(const Ref<IToken>& t, const std::u16string& text) {
    insertBefore(kDefaultRewriteProgram, t, text);
}
void TTokenRewriteStream::insertBefore(int index, const std::u16string& text) {
    insertBefore(kDefaultRewriteProgram, index, text);
}
void TTokenRewriteStream::insertBefore(const std::u16string& programName, const Ref<IToken>& t,
                                       const std::u16string& text) {
    insertBefore(programName, t ? t->getTokenIndex() : -1, text);
}
void TTokenRewriteStream::insertBefore(const std::u16string& programName, int index,
                                       const std::u16string& text) {
    // The index is not checked here, unlike in replace. addOp overwrites the 0 with the
    // instruction number.
    addOp(programName, Op{OpKind::InsertBefore, index, index, 0, text});
}

void TTokenRewriteStream::replace(int index, const std::u16string& text) {
    replace(kDefaultRewriteProgram, index, index, text);
}
void TTokenRewriteStream::replace(int fromIndex, int toIndex, const std::u16string& text) {
    replace(kDefaultRewriteProgram, fromIndex, toIndex, text);
}
void TTokenRewriteStream::replace(const Ref<IToken>& indexToken, const std::u16string& text) {
    replace(kDefaultRewriteProgram, indexToken, indexToken, text);
}
void TTokenRewriteStream::replace(const Ref<IToken>& fromToken, const Ref<IToken>& toToken,
                                  const std::u16string& text) {
    replace(kDefaultRewriteProgram, fromToken, toToken, text);
}
void TTokenRewriteStream::replace(const std::u16string& programName, const Ref<IToken>& fromToken,
                                  const Ref<IToken>& toToken, const std::u16string& text) {
    // A null token becomes -1, which the range check of the index overload turns into an
    // exception.
    replace(programName, fromToken ? fromToken->getTokenIndex() : -1, toToken ? toToken->getTokenIndex() : -1,
            text);
}
void TTokenRewriteStream::replace(const std::u16string& programName, int fromIndex, int toIndex,
                                  const std::u16string& text) {
    // size() counts only tokens already buffered and nothing here fills the buffer, so it has to
    // be loaded before a replace or delete. Both ends are inclusive: with five tokens, 0..4 is the
    // widest range.
    const int n = size();
    if (fromIndex > toIndex || fromIndex < 0 || toIndex < 0 || toIndex >= n) {
        std::u16string msg = u"replace: range invalid: ";
        msg += IntToStr(fromIndex);
        msg += u"..";
        msg += IntToStr(toIndex);
        msg += u"(size=";
        msg += IntToStr(n);
        msg += u")";
        throw Exception(std::move(msg));
    }
    addOp(programName, Op{OpKind::Replace, fromIndex, toIndex, 0, text});
}

void TTokenRewriteStream::Delete(int index) {
    Delete(kDefaultRewriteProgram, index, index);
}
void TTokenRewriteStream::Delete(int fromIndex, int toIndex) {
    Delete(kDefaultRewriteProgram, fromIndex, toIndex);
}
void TTokenRewriteStream::Delete(const Ref<IToken>& indexToken) {
    Delete(kDefaultRewriteProgram, indexToken, indexToken);
}
void TTokenRewriteStream::Delete(const Ref<IToken>& fromToken, const Ref<IToken>& toToken) {
    Delete(kDefaultRewriteProgram, fromToken, toToken);
}
void TTokenRewriteStream::Delete(const std::u16string& programName, int fromIndex, int toIndex) {
    // As a replace without text, a delete obeys the same range check and the same overlap rules.
    replace(programName, fromIndex, toIndex, std::u16string());
}
void TTokenRewriteStream::Delete(const std::u16string& programName, const Ref<IToken>& fromToken,
                                 const Ref<IToken>& toToken) {
    replace(programName, fromToken, toToken, std::u16string());
}

std::u16string TTokenRewriteStream::tokenText(int index) {
    Ref<IToken> t = get(index);
    return t ? t->getText() : std::u16string();
}

std::u16string TTokenRewriteStream::toOriginalString() {
    // Loading has to come first, because the last index is computed from the size of the filled
    // buffer.
    if (!loaded()) fillBuffer();
    return toOriginalString(0, size() - 1);
}

// A negative start gives an empty result, while a stop past the end is cut to the buffer.
std::u16string TTokenRewriteStream::toOriginalString(int start, int stop) {
    std::u16string out;
    if (start < 0) return out;
    for (int i = start; i <= stop && i < size(); ++i)
        out += tokenText(i);
    return out;
}

std::u16string TTokenRewriteStream::toString() {
    if (!loaded()) fillBuffer();
    return toString(kDefaultRewriteProgram, 0, size() - 1);
}

std::u16string TTokenRewriteStream::toString(int start, int stop) {
    return toString(kDefaultRewriteProgram, start, stop);
}

std::u16string TTokenRewriteStream::toString(const std::u16string& programName) {
    if (!loaded()) fillBuffer();
    return toString(programName, 0, size() - 1);
}

// Names an operation in exception messages; a replace shows its first index only.
std::u16string TTokenRewriteStream::describe(const Op& op) {
    std::u16string out = op.kind == OpKind::InsertBefore ? u"<TInsertBeforeOp@" : u"<TReplaceOp@";
    out += IntToStr(op.index);
    out += u":\"";
    out += op.text;
    out += u"\">";
    return out;
}

// Writes one operation and returns the index the walk goes on from. An insert also writes the
// token it stands before; a replace of 2..4 returns 5, which leaves out the old tokens.
int TTokenRewriteStream::execute(const Op& op, std::u16string& buf) {
    buf += op.text;
    if (op.kind == OpKind::InsertBefore) {
        buf += tokenText(op.index);
        return op.index + 1;
    }
    return op.lastIndex + 1;
}

std::u16string TTokenRewriteStream::toString(const std::u16string& programName, int start, int stop) {
    stop = std::min(stop, size() - 1);
    start = std::max(start, 0);
    auto it = programs_.find(programName);
    // Slots emptied by an earlier reduction do not count as edits.
    if (it == programs_.end() || std::none_of(it->second.begin(), it->second.end(),
                                              [](const std::optional<Op>& op) { return op.has_value(); }))
        return toOriginalString(start, stop);

    // The map holds copies, so taking entries out during the walk leaves the program as it is.
    std::unordered_map<int, Op> indexToOp = reduceToSingleOperationPerIndex(it->second);
    std::u16string buf;
    int i = start;
    while (i <= stop && i < size()) {
        auto found = indexToOp.find(i);
        if (found == indexToOp.end()) {
            buf += tokenText(i);
            ++i;
        } else {
            const Op op = std::move(found->second);
            // Executed operations leave the map, so what remains after the loop was not reached by
            // the walk.
            indexToOp.erase(found);
            i = execute(op, buf);
        }
    }
    // Inserts after the last token are written when the text runs to the end.
    if (stop == size() - 1) {
        // The hash map has no order of its own. The pointers stay valid because indexToOp is not
        // changed from here on.
        std::map<int, const Op*> beyond; // in index order
        for (const auto& [index, op] : indexToOp)
            if (op.index >= size() - 1) beyond.emplace(index, &op);
        for (const auto& [index, op] : beyond)
            buf += op->text;
    }
    return buf;
}

// Resolves conflicts in the stored program itself: dropped or merged entries become empty slots,
// so the others keep their positions, and a later rendering starts from the reduced form. The
// replace pass has to run first. It removes the inserts that a later replace covers, so the insert
// pass needs to look at earlier instructions only.
std::unordered_map<int, TTokenRewriteStream::Op>
TTokenRewriteStream::reduceToSingleOperationPerIndex(Program& rewrites) {
    // Replaces, in program order, against the earlier instructions.
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
        if (!rewrites[i] || rewrites[i]->kind != OpKind::Replace) continue;
        const Op& rop = *rewrites[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (!rewrites[j] || rewrites[j]->kind != OpKind::InsertBefore) continue;
            // The first index counts as inside: inserting "a" before 2 and then replacing 2..4 by
            // "b" gives "b", while the opposite order gives "ab".
            if (rewrites[j]->index >= rop.index && rewrites[j]->index <= rop.lastIndex)
                rewrites[j].reset(); // an insert inside the replaced range goes
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!rewrites[j] || rewrites[j]->kind != OpKind::Replace) continue;
            const Op& prev = *rewrites[j];
            // An equal range counts as covered, so the later replace wins. Replacing 2..3 and then
            // 1..4 keeps the second; the opposite order throws, as 1..4 is neither inside 2..3 nor
            // apart from it.
            if (prev.index >= rop.index && prev.lastIndex <= rop.lastIndex) {
                rewrites[j].reset(); // the new replace covers it
                continue;
            }
            const bool disjoint = prev.lastIndex < rop.index || prev.index > rop.lastIndex;
            if (!disjoint)
                throw Exception(u"replace op boundaries of " + describe(rop) + u" overlap with previous " +
                                describe(prev));
        }
    }
    // Inserts, in program order.
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
        if (!rewrites[i] || rewrites[i]->kind != OpKind::InsertBefore) continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (!rewrites[j] || rewrites[j]->kind != OpKind::InsertBefore) continue;
            // Inserting "a" and then "b" at 2 leaves one insert of "ba", held by the later
            // instruction.
            if (rewrites[j]->index == rewrites[i]->index) {
                // Two inserts at one index: the later text comes first.
                rewrites[i]->text = rewrites[i]->text + rewrites[j]->text;
                rewrites[j].reset();
            }
        }
        // Once the insert is merged into a replace its slot is empty and must not be read again,
        // so the condition ends the loop.
        for (std::size_t j = 0; j < i && rewrites[i]; ++j) {
            if (!rewrites[j] || rewrites[j]->kind != OpKind::Replace) continue;
            Op& rop = *rewrites[j];
            // Text at the first index goes in front of the replacement. With 2..4 replaced, a
            // later insert at 3 or 4 throws, and one at 5 stays separate.
            if (rewrites[i]->index == rop.index) {
                rop.text = rewrites[i]->text + rop.text;
                rewrites[i].reset();
            } else if (rewrites[i]->index > rop.index && rewrites[i]->index <= rop.lastIndex) {
                throw Exception(u"insert op " + describe(*rewrites[i]) + u" within boundaries of previous " +
                                describe(rop));
            }
        }
    }
    std::unordered_map<int, Op> m;
    for (const auto& op : rewrites) {
        if (!op) continue;
        // The two passes leave distinct indexes; this check guards that rule if either of them
        // changes.
        if (m.count(op->index) != 0) throw Exception(u"should only be one op per index");
        m.emplace(op->index, *op);
    }
    return m;
}

} // namespace recognizer
