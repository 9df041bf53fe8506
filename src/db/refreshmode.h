// Which part of a database node's explorer branches to read again after a
// statement changed the schema, and the set of such parts.
#pragma once

#include <initializer_list>

enum TRefreshMode { rmDb, rmTable, rmView, rmTrigger, rmIndex, rmAttach };

// A set of refresh modes (one bit per mode).
class TRefreshModes {
public:
    constexpr TRefreshModes() = default;
    constexpr TRefreshModes(std::initializer_list<TRefreshMode> modes) {
        for (TRefreshMode mode : modes)
            Include(mode);
    }
    constexpr bool Contains(TRefreshMode mode) const { return (fBits & Bit(mode)) != 0; }
    constexpr void Include(TRefreshMode mode) { fBits |= Bit(mode); }
    constexpr void Exclude(TRefreshMode mode) { fBits &= ~Bit(mode); }
    constexpr bool IsEmpty() const { return fBits == 0; }
    constexpr bool operator==(const TRefreshModes&) const = default;

private:
    static constexpr unsigned Bit(TRefreshMode mode) { return 1u << static_cast<unsigned>(mode); }
    unsigned fBits = 0;
};
