/*
 * Keeps a set of non-negative integers as bits in 64-bit words, element 0 being the lowest bit of
 * the first word. Adding an element past the end widens the storage with zero words, and removal
 * only clears bits, so two equal sets may differ in length; comparison allows for that. Negative
 * elements are ignored on adding and removing. The factories that return a Ref fill a new set
 * through Add, while OrBitSet leaves its operands unchanged and orInPlace alters the set it is
 * called on.
 */
#include "parser/runtime/bitset.h"

#include <algorithm>
#include <bit>

namespace recognizer {

TAntlrBitset::TAntlrBitset() : bits_(1, 0) {}

TAntlrBitset TAntlrBitset::CreateWithSize(int nBits) {
    TAntlrBitset s;
    // Rounds up to whole words, with one as the minimum: 64 bits take 1 word, 65 take 2, and 0 or
    // less still takes 1.
    const int words = nBits >= 1 ? (nBits - 1) / 64 + 1 : 1;
    s.bits_.assign(static_cast<std::size_t>(words), 0);
    return s;
}

TAntlrBitset::TAntlrBitset(std::span<const std::uint64_t> words) : bits_(words.begin(), words.end()) {
    if (bits_.empty()) bits_.push_back(0);
}

TAntlrBitset::TAntlrBitset(std::initializer_list<std::uint64_t> words)
    : TAntlrBitset(std::span<const std::uint64_t>(words.begin(), words.size())) {}

TAntlrBitset TAntlrBitset::CreateWithList(std::span<const int> elements) {
    TAntlrBitset s;
    for (int el : elements)
        s.Add(el);
    return s;
}

Ref<TAntlrBitset> TAntlrBitset::OfBitSet(int el) {
    auto s = make<TAntlrBitset>(CreateWithSize(el + 1));
    s->Add(el);
    return s;
}

Ref<TAntlrBitset> TAntlrBitset::OfBitSet(int a, int b) {
    auto s = make<TAntlrBitset>(CreateWithSize(std::max(a, b) + 1));
    s->Add(a);
    s->Add(b);
    return s;
}

Ref<TAntlrBitset> TAntlrBitset::OfBitSet(int a, int b, int c) {
    auto s = make<TAntlrBitset>();
    s->Add(a);
    s->Add(b);
    s->Add(c);
    return s;
}

Ref<TAntlrBitset> TAntlrBitset::OfBitSet(int a, int b, int c, int d) {
    auto s = make<TAntlrBitset>();
    s->Add(a);
    s->Add(b);
    s->Add(c);
    s->Add(d);
    return s;
}

// With a null argument the result is this same object, not a copy, so a later change through it
// also shows here.
Ref<TAntlrBitset> TAntlrBitset::OrBitSet(const TAntlrBitset* a) {
    if (!a) return Ref<TAntlrBitset>(this);
    auto s = Clone();
    s->orInPlace(a);
    return s;
}

void TAntlrBitset::Add(int el) {
    if (el < 0) return;
    const std::size_t w = static_cast<std::size_t>(el) >> 6;
    if (w >= bits_.size()) growToInclude(el);
    // Element 70 goes to word 1 (70 >> 6), bit 6 (70 & 63). The one must be 64 bits wide, since
    // shifting a plain int that far is undefined.
    bits_[w] |= std::uint64_t(1) << (el & 63);
}

void TAntlrBitset::growToInclude(int bit) {
    if (bit < 0) return;
    const std::size_t need = (static_cast<std::size_t>(bit) >> 6) + 1;
    if (need > bits_.size()) bits_.resize(need, 0);
}

void TAntlrBitset::orInPlace(const TAntlrBitset* a) {
    if (!a) return;
    // Widening first keeps the loop's index valid in both sets.
    if (a->bits_.size() > bits_.size()) bits_.resize(a->bits_.size(), 0);
    for (std::size_t i = 0; i < a->bits_.size(); ++i)
        bits_[i] |= a->bits_[i];
}

Ref<TAntlrBitset> TAntlrBitset::Clone() const {
    return make<TAntlrBitset>(*this);
}

int TAntlrBitset::Size() const {
    int n = 0;
    for (auto w : bits_)
        n += std::popcount(w);
    return n;
}

bool TAntlrBitset::equals(const TAntlrBitset* other) const {
    if (!other) return false;
    const std::size_t common = std::min(bits_.size(), other->bits_.size());
    for (std::size_t i = 0; i < common; ++i)
        if (bits_[i] != other->bits_[i]) return false;
    // Words that only the longer set has must be zero for the sets to be equal.
    const auto& longer = bits_.size() > other->bits_.size() ? bits_ : other->bits_;
    for (std::size_t i = common; i < longer.size(); ++i)
        if (longer[i] != 0) return false;
    return true;
}

void TAntlrBitset::Remove(int el) {
    if (el < 0) return;
    const std::size_t w = static_cast<std::size_t>(el) >> 6;
    if (w < bits_.size()) bits_[w] &= ~(std::uint64_t(1) << (el & 63));
}

bool TAntlrBitset::IsNil() const {
    return std::all_of(bits_.begin(), bits_.end(), [](std::uint64_t w) { return w == 0; });
}

// The elements come out in ascending order.
std::vector<int> TAntlrBitset::toArray() const {
    std::vector<int> out;
    for (std::size_t w = 0; w < bits_.size(); ++w)
        for (int b = 0; b < 64; ++b)
            if ((bits_[w] >> b) & 1u) out.push_back(static_cast<int>(w * 64) + b);
    return out;
}

std::u16string TAntlrBitset::toString(const TokenNames* tokenNames) const {
    std::u16string out = u"{";
    bool first = true;
    for (int el : toArray()) {
        // An element without a name is left out before the comma is written, so no stray separator
        // remains.
        if (tokenNames && static_cast<std::size_t>(el) >= tokenNames->size()) continue;
        if (!first) out += u',';
        first = false;
        out += tokenNames ? (*tokenNames)[static_cast<std::size_t>(el)] : IntToStr(el);
    }
    out += u'}';
    return out;
}

// The index counts words, not elements: 1 gives the word for elements 64 to 127. Outside the
// storage the result is 0, as for an empty word.
std::uint64_t TAntlrBitset::getBit(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= bits_.size()) return 0;
    return bits_[static_cast<std::size_t>(index)];
}

} // namespace recognizer
