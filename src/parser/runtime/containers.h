// Small containers of the recognizer runtime: an integer stack, a queue with
// a moving head, and a lookahead buffer over elements produced one at a time
// (the base of the tree node stream).
#pragma once

#include "parser/runtime/errors.h"

#include <climits>
#include <vector>

namespace recognizer {

class TAntlrIntArray {
public:
    void push(int v) { stack_.push_back(v); }
    // The last pushed value, removed; a plain exception when the stack is empty.
    int pop() {
        if (stack_.empty()) throw Exception(u"stack is empty");
        const int v = stack_.back();
        stack_.pop_back();
        return v;
    }
    void Clear() { stack_.clear(); }
    int size() const { return static_cast<int>(stack_.size()); }

private:
    std::vector<int> stack_;
};

// A queue whose head moves forward; the buffer is emptied once the head has
// passed its last element.
template <class T> class TAntlrFastQueue {
public:
    virtual ~TAntlrFastQueue() = default;

    void add(T element) { data_.push_back(std::move(element)); }
    // The element at head + i; "queue index out of range" when there is none.
    const T& get(int i) const {
        const long long at = static_cast<long long>(p_) + i;
        if (at < 0 || at >= static_cast<long long>(data_.size()))
            throw Exception(u"queue index out of range");
        return data_[static_cast<std::size_t>(at)];
    }
    const T& head() const { return get(0); }
    // Takes the head element off.
    virtual T Remove() {
        T o = get(0);
        ++p_;
        if (p_ == static_cast<int>(data_.size())) Clear();
        return o;
    }
    void Clear() {
        p_ = 0;
        data_.clear();
    }
    virtual void reset() { Clear(); }
    // Elements from the head to the end.
    int size() const { return static_cast<int>(data_.size()) - p_; }

protected:
    std::vector<T> data_;
    int p_ = 0;
};

// A lookahead buffer over elements that nextElement produces one at a time;
// the end-of-input element, given at creation, is recognised by identity.
template <class T> class TAntlrLookaheadStream : public TAntlrFastQueue<T> {
public:
    explicit TAntlrLookaheadStream(T eof) : eofo_(std::move(eof)) {}

    void reset() override {
        eofElementIndex_ = INT_MAX;
        TAntlrFastQueue<T>::reset();
    }
    // As the queue's, but the buffer is kept while a mark is open.
    T Remove() override {
        T o = this->get(0);
        ++this->p_;
        if (this->p_ == static_cast<int>(this->data_.size()) && markDepth_ == 0) this->Clear();
        return o;
    }
    // Produces the next element; the end-of-input element itself at the end.
    virtual T nextElement() = 0;

    void sync(int need) {
        const long long n =
            static_cast<long long>(this->p_) + need - static_cast<long long>(this->data_.size());
        if (n > 0) fill(static_cast<int>(n));
    }
    void fill(int n) {
        for (int i = 0; i < n; ++i) {
            T e = nextElement();
            this->data_.push_back(e);
            if (e == eofo_) eofElementIndex_ = static_cast<int>(this->data_.size()) - 1;
        }
    }
    void consume() {
        sync(1);
        Remove();
    }
    // The element k places ahead (1 = current) or back; none for 0 and before the buffer.
    T LT(int k) {
        if (k == 0) return T();
        if (k < 0) {
            if (static_cast<long long>(this->p_) + k >= 0 &&
                static_cast<long long>(this->p_) + k < static_cast<long long>(this->data_.size()))
                return this->get(k);
            return T();
        }
        if (static_cast<long long>(this->p_) + k - 1 >= eofElementIndex_) return eofo_;
        sync(k);
        return this->get(k - 1);
    }
    T getCurrentSymbol() { return LT(1); }
    int index() const { return this->p_; }
    int mark() {
        ++markDepth_;
        lastMarker_ = index();
        return lastMarker_;
    }
    void release(int) {}
    void rewind(int marker) {
        --markDepth_;
        seek(marker);
    }
    void rewind() { seek(lastMarker_); }
    void seek(int index) { this->p_ = index; }
    const T& eofElement() const { return eofo_; }

protected:
    int eofElementIndex_ = INT_MAX;
    int lastMarker_ = 0;
    int markDepth_ = 0;
    T eofo_;
};

} // namespace recognizer
