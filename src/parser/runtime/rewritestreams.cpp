/*
 * Collects the elements of one reference and hands them out again for a tree rewrite. A lone
 * element sits in singleElement_ and moves into elements_ when a second one arrives, while cursor_
 * counts what was delivered. next() enforces the limits on use, and the accessors built on it
 * decide whether its result is copied first.
 */
#include "parser/runtime/rewritestreams.h"

namespace recognizer {

TRewriteRuleElementStream::TRewriteRuleElementStream(Ref<ITreeAdaptor> adaptor, std::u16string description)
    : elementDescription_(std::move(description)), adaptor_(std::move(adaptor)) {}

TRewriteRuleElementStream::TRewriteRuleElementStream(Ref<ITreeAdaptor> adaptor, std::u16string description,
                                                     Ref<IInterface> oneElement)
    : TRewriteRuleElementStream(std::move(adaptor), std::move(description)) {
    // add() later appends to this same list, so its other holders see the new elements too. A null
    // element leaves the stream empty.
    if (auto list = ref_cast<TElementList>(oneElement))
        elements_ = list;
    else
        add(oneElement);
}

void TRewriteRuleElementStream::reset() {
    cursor_ = 0;
    dirty_ = true;
}

void TRewriteRuleElementStream::add(const Ref<IInterface>& el) {
    if (!el) return;
    if (elements_) {
        elements_->items.push_back(el);
        return;
    }
    if (singleElement_) {
        elements_ = make<TElementList>();
        elements_->items.reserve(5);
        elements_->items.push_back(std::move(singleElement_));
        elements_->items.push_back(el);
        singleElement_ = nullptr;
        return;
    }
    singleElement_ = el;
}

int TRewriteRuleElementStream::size() const {
    if (elements_) return static_cast<int>(elements_->items.size());
    return singleElement_ ? 1 : 0;
}

bool TRewriteRuleElementStream::hasNext() const {
    if (singleElement_) return cursor_ < 1;
    return elements_ && cursor_ < static_cast<int>(elements_->items.size());
}

Ref<IInterface> TRewriteRuleElementStream::next() {
    const int n = size();
    if (n == 0) throw ERewriteEmptyStreamException(elementDescription_);
    if (cursor_ >= n) {
        if (n == 1) // a single element may be used again
            return toTree(singleElement_ ? singleElement_ : elements_->items[0]);
        throw ERewriteCardinalityException(elementDescription_);
    }
    if (singleElement_) {
        ++cursor_;
        return toTree(singleElement_);
    }
    Ref<IInterface> o = toTree(elements_->items[static_cast<std::size_t>(cursor_)]);
    ++cursor_;
    return o;
}

Ref<IInterface> TRewriteRuleElementStream::nextTree() {
    const int n = size();
    // The test has to come before next() moves the cursor. With one element, the first call sees
    // cursor_ at 0 and returns the original; the second sees 1 and returns a copy.
    if (dirty_ || (cursor_ >= n && n == 1)) return dup(next());
    return next();
}

Ref<IInterface> TRewriteRuleTokenStream::dup(const Ref<IInterface>&) {
    // nextTree() ends here once a token stream is reused or reset; nextNode() and nextToken() do
    // not go through dup().
    throw Exception(u"dup can't be called for a token stream.");
}

Ref<ITree> TRewriteRuleTokenStream::nextNode() {
    return adaptor_->CreateWithToken(ref_cast<IToken>(next()));
}

Ref<IToken> TRewriteRuleTokenStream::nextToken() {
    return ref_cast<IToken>(next());
}

Ref<IInterface> TRewriteRuleSubtreeStream::dup(const Ref<IInterface>& el) {
    return Ref<IInterface>(adaptor_->dupTree(ref_cast<ITree>(el)));
}

Ref<ITree> TRewriteRuleSubtreeStream::nextNode() {
    const int n = size();
    // The same test as in nextTree(), again made before the cursor moves, but dupNode() takes the
    // place of the deep copy.
    if (dirty_ || (cursor_ >= n && n == 1)) return adaptor_->dupNode(ref_cast<ITree>(next()));
    return ref_cast<ITree>(next());
}

} // namespace recognizer
