// A small hash map from int to int for the recognizers' per-decision stores
// (saved lookahead values, loop counters, saved input positions). Generated
// rules write and read these on every decision, so a look-up must not allocate:
// the table grows only when a key is stored for the first time.
#pragma once

#include <cstdint>
#include <vector>

namespace recognizer {

class TIntMap {
public:
    // The value stored under key; 0 when none was stored.
    int get(int key) const noexcept {
        if (slots_.empty()) return 0;
        std::size_t i = hash(key) & mask_;
        while (slots_[i].used) {
            if (slots_[i].key == key) return slots_[i].value;
            i = (i + 1) & mask_;
        }
        return 0;
    }

    void set(int key, int value) {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        std::size_t i = hash(key) & mask_;
        while (slots_[i].used) {
            if (slots_[i].key == key) {
                slots_[i].value = value;
                return;
            }
            i = (i + 1) & mask_;
        }
        slots_[i] = Slot{key, value, true};
        ++count_;
    }

    bool contains(int key) const noexcept {
        if (slots_.empty()) return false;
        std::size_t i = hash(key) & mask_;
        while (slots_[i].used) {
            if (slots_[i].key == key) return true;
            i = (i + 1) & mask_;
        }
        return false;
    }

    void clear() noexcept {
        slots_.clear();
        count_ = 0;
        mask_ = 0;
    }
    std::size_t size() const noexcept { return count_; }

private:
    struct Slot {
        int key = 0;
        int value = 0;
        bool used = false;
    };

    static std::size_t hash(int key) noexcept {
        std::uint32_t h = static_cast<std::uint32_t>(key) * 0x9E3779B1u;
        return h ^ (h >> 15);
    }

    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        const std::size_t cap = old.empty() ? 16 : old.size() * 2;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
        count_ = 0;
        for (const auto& s : old)
            if (s.used) set(s.key, s.value);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

} // namespace recognizer
