// TAntlrBitset: a set of token types, the FOLLOW sets of the recognizers.
//
// Member el (el >= 0) is bit el mod 64 of word el div 64. A set never shrinks:
// adding a member beyond the last word grows the word array to hold it.
//
// Generated recognizers keep their FOLLOW sets as constant sets built once per
// process; the recognizer runtime reads them through const pointers and never
// counts references on them. Sets made at run time (unions, clones) are counted
// objects handed out as Ref<TAntlrBitset>.
#pragma once

#include "parser/runtime/refcount.h"
#include "parser/runtime/text.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace recognizer {

class TAntlrBitset : public RefCounted {
public:
    // One word.
    TAntlrBitset();
    // Room for nBits members: (nBits - 1) div 64 + 1 words, at least one.
    static TAntlrBitset CreateWithSize(int nBits);
    // A copy of the words; how generated recognizers build their FOLLOW sets.
    explicit TAntlrBitset(std::span<const std::uint64_t> words);
    TAntlrBitset(std::initializer_list<std::uint64_t> words);
    // One word, then Add of every element.
    static TAntlrBitset CreateWithList(std::span<const int> elements);
    // New counted sets with the given members, sized to the largest one.
    static Ref<TAntlrBitset> OfBitSet(int el);
    static Ref<TAntlrBitset> OfBitSet(int a, int b);
    static Ref<TAntlrBitset> OfBitSet(int a, int b, int c);
    static Ref<TAntlrBitset> OfBitSet(int a, int b, int c, int d);

    // With a: a new set, this one or-ed with a. Without: this very set.
    Ref<TAntlrBitset> OrBitSet(const TAntlrBitset* a);
    void Add(int el);
    void growToInclude(int bit);
    void orInPlace(const TAntlrBitset* a);
    Ref<TAntlrBitset> Clone() const;
    int Size() const;
    bool equals(const TAntlrBitset* other) const;
    bool Member(int el) const noexcept {
        if (el < 0) return false;
        const std::size_t w = static_cast<std::size_t>(el) >> 6;
        return w < bits_.size() && ((bits_[w] >> (el & 63)) & 1u) != 0;
    }
    void Remove(int el);
    bool IsNil() const;
    int numBits() const { return static_cast<int>(bits_.size()) * 64; }
    int lengthInLongWords() const { return static_cast<int>(bits_.size()); }
    std::vector<int> toArray() const;
    const std::vector<std::uint64_t>& toPackedArray() const { return bits_; }
    // "{1,40}"; with names, each member by its name, members without a name left out.
    std::u16string toString(const TokenNames* tokenNames = nullptr) const;
    int getBitsSize() const { return static_cast<int>(bits_.size()) - 1; }
    // The word at index; 0 past the last word.
    std::uint64_t getBit(int index) const;

private:
    std::vector<std::uint64_t> bits_;
};

} // namespace recognizer
