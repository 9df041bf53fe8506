// Intrusive reference counting for the recognizer's objects.
//
// Streams, tokens, trees, adaptors, automata and bit sets are shared between the
// objects of one parse: a token belongs to the token buffer and is also held by
// trees and by the exceptions that report it; a tree outlives the parser while a
// caller holds it. Each such object carries its own count and is freed when the
// last Ref to it goes. The count is not atomic: the objects of one parse never
// leave the thread that parses.
//
// Objects are created with make<T>(...). An object that is never wrapped in a Ref
// (a member, a static table) is never freed by a count; never wrap such an object.
//
// An object that an owner keeps (a tree node in the arena of its parse) has no
// count of its own: its references count on the owner, which frees all of its
// objects at once when the last reference to any of them goes.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace recognizer {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) noexcept {}
    RefCounted& operator=(const RefCounted&) noexcept { return *this; }

    void incRef() const noexcept {
        if (refCount_ >= 0)
            ++refCount_;
        else
            ownerIncRef();
    }
    void decRef() const noexcept {
        if (refCount_ < 0)
            ownerDecRef();
        else if (--refCount_ == 0)
            delete this;
    }
    // The references to the object; negative for an object that an owner keeps.
    int refCount() const noexcept { return refCount_; }

protected:
    virtual ~RefCounted() = default;
    // From now on the object's references count on its owner.
    void setOwned() const noexcept { refCount_ = kOwned; }
    virtual void ownerIncRef() const noexcept {}
    virtual void ownerDecRef() const noexcept {}

private:
    friend class TTreeArena;
    static constexpr int kOwned = -1;
    mutable int refCount_ = 0;
};

// A reference to any counted object, whatever its class.
using IInterface = RefCounted;

template <class T> class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* p) noexcept : p_(p) {
        if (p_) p_->incRef();
    }
    Ref(const Ref& other) noexcept : p_(other.p_) {
        if (p_) p_->incRef();
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U> Ref(const Ref<U>& other) noexcept : p_(other.get()) {
        if (p_) p_->incRef();
    }
    template <class U> Ref(Ref<U>&& other) noexcept : p_(other.detach()) {}
    ~Ref() {
        if (p_) p_->decRef();
    }

    Ref& operator=(const Ref& other) noexcept {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref(std::move(other)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        Ref().swap(*this);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    void swap(Ref& other) noexcept { std::swap(p_, other.p_); }
    // Gives up the reference without dropping the count (for moves between types).
    T* detach() noexcept { return std::exchange(p_, nullptr); }
    // Takes over a reference that was counted already.
    static Ref adopt(T* p) noexcept {
        Ref r;
        r.p_ = p;
        return r;
    }

private:
    T* p_ = nullptr;
};

template <class T, class U> bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept {
    return static_cast<const void*>(a.get()) == static_cast<const void*>(b.get());
}
template <class T> bool operator==(const Ref<T>& a, std::nullptr_t) noexcept {
    return a.get() == nullptr;
}

template <class T, class... Args> Ref<T> make(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// Asks an object whether it answers for another interface; empty when not.
template <class T, class U> Ref<T> ref_cast(const Ref<U>& r) noexcept {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

} // namespace recognizer
