// The row store: every row of a statement's result, kept in memory in a
// compact form, with the current position.
//
// A stored row is one run of bytes in an arena, laid out much as the engine
// lays out a record: its rowid and a serial number that identifies it for
// bookmarks (both as variable-length integers), then per value one byte with
// the storage class and the length (a longer length follows as a
// variable-length integer) and the value's bytes (integers in as few bytes as
// they need, floats as their 8 bytes, texts as the engine's bytes). Values are
// decoded only when they are read, so a grid that scrolls touches only what
// it shows. Large BLOBs are kept outside the arena as shared byte arrays:
// reading one, or copying a row around it, costs no copy of its bytes, and a
// row that is replaced or deleted gives its BLOBs back.
#pragma once

#include "components/fields.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TSQLite3CustomDataset;

// The rowid of a row that has none (a view's row, a NULL rowid).
constexpr std::int64_t kNoRowId = INT64_MIN;

// A stored row; valid while the row store that made it lives.
using TRowHandle = const std::uint8_t*;

// The storage of a value in a stored row.
enum class TRowTag : std::uint8_t {
    rtNull,      // NULL
    rtInteger,   // 64-bit integer, engine class INTEGER
    rtFloat,     // double, engine class REAL
    rtText,      // the engine's text bytes (UTF-8, or the ANSI code page in ANSI mode)
    rtBlob,      // bytes
    rtDateTime,  // a date-time set in memory: milliseconds since 1970 (UTC), not from the engine
    rtLargeBlob, // bytes of a large BLOB, held outside the arena (4 bytes: the slot)
};

// From this size on, a BLOB is held as a shared byte array.
constexpr int kLargeBlobSize = 64 * 1024;

// Collects the values of one row, then stores it.
class TRowBuilder {
public:
    void Begin(int columns);
    void AddNull();
    void AddInteger(std::int64_t value);
    void AddFloat(double value);
    void AddText(const char* bytes, int length);
    void AddBlob(const void* bytes, int length);
    // Large BLOBs are shared, not copied; AddBlob hands them to AddBlobBytes.
    void AddBlobBytes(const QByteArray& bytes);
    void AddDateTime(std::int64_t msecsSinceEpoch);
    // A value that an equal BLOB read for this column may share instead of a
    // new copy (the row's value before it is read again).
    void SetReusable(int column, const QByteArray& bytes);
    // The value set reusable for the column of the next value; null when none.
    const QByteArray* NextReusable() const {
        const auto column = static_cast<std::size_t>(fCount);
        return column < fReusable.size() && !fReusable[column].isNull() ? &fReusable[column] : nullptr;
    }
    // A BLOB that this column takes whatever a statement reads for it (the
    // bytes just written into the database, which it then need not load).
    void SetKept(int column, const QByteArray& bytes);
    // Adds the kept BLOB of the next column, if it has one.
    bool AddKept();
    int Count() const { return fCount; }

private:
    friend class TSQLiteRecordset;
    void AddBytes(TRowTag tag, const void* bytes, std::size_t length);
    int fCount = 0;
    std::vector<std::uint8_t> fData;                // the values, encoded as in a stored row
    std::vector<QByteArray> fLarge;                 // the large BLOBs, in the order added
    std::vector<std::uint32_t> fLargeAt;            // where each one's slot number is in fData
    std::vector<QByteArray> fReusable;              // by column
    std::vector<std::pair<bool, QByteArray>> fKept; // by column
};

class TSQLiteRecordset {
public:
    // columns: the number of values of every row.
    explicit TSQLiteRecordset(int columns);
    ~TSQLiteRecordset();
    TSQLiteRecordset(const TSQLiteRecordset&) = delete;
    TSQLiteRecordset& operator=(const TSQLiteRecordset&) = delete;

    int Columns() const { return fColumns; }

    // Current position: -1 before the first row, count after the last.
    int RecNo() const { return fRecNo; }
    void SetRecNo(int value) { fRecNo = value; }
    int RecordCount() const { return static_cast<int>(fRows.size()); }
    bool Eof() const { return fRows.empty() || fRecNo >= RecordCount(); }
    bool Bof() const { return fRecNo < 0; }
    bool OnRow() const { return fRecNo >= 0 && fRecNo < RecordCount(); }
    void MoveFirst() { fRecNo = -1; }
    void MoveLast() { fRecNo = RecordCount(); }
    void MoveNext() { ++fRecNo; }
    void MovePrevious() { --fRecNo; }

    // Stores the builder's row (its value count must be Columns()).
    TRowHandle Store(const TRowBuilder& row, std::int64_t rowId);
    // The same, keeping the bookmark of a row it replaces.
    TRowHandle StoreAs(const TRowBuilder& row, std::int64_t rowId, std::uint64_t bookmark);
    // A copy of a stored row with some values replaced.
    TRowHandle Replace(TRowHandle row, const std::vector<std::pair<int, TValue>>& values,
                       const class TRowTextCodec& codec);
    void Add(TRowHandle row) { fRows.push_back(row); }
    // Inserts at the current position (at 0 before the first row).
    void Insert(TRowHandle row);
    // Removes the current row; a position past the new end moves back by one.
    void Delete();
    // Puts a changed copy in place of the row at index.
    void SetRow(int index, TRowHandle row);

    TRowHandle Row(int index) const { return fRows[static_cast<std::size_t>(index)]; }
    TRowHandle Current() const { return OnRow() ? Row(fRecNo) : nullptr; }
    // The index of the row with this bookmark, -1 when it is not stored.
    int IndexOfBookmark(std::uint64_t bookmark) const;

    static std::int64_t RowId(TRowHandle row);
    static std::uint64_t Bookmark(TRowHandle row);
    TRowTag Tag(TRowHandle row, int column) const;
    // The value as stored, with its storage class (texts decoded by the codec).
    TValue Value(TRowHandle row, int column, const class TRowTextCodec& codec) const;
    // The same, a text as the engine's bytes (a byte array of the text class).
    TValue Bytes(TRowHandle row, int column) const;
    // The bytes of a large BLOB value.
    const QByteArray& LargeBlob(TRowHandle row, int column) const;
    // Bytes held by the stored rows (for measurements).
    std::size_t MemoryUsed() const;

private:
    // Where the value of a column lies in a row.
    struct TCell {
        TRowTag tag;
        const std::uint8_t* bytes;
        int length;
    };
    TCell Cell(TRowHandle row, int column) const;
    std::uint8_t* Allocate(std::size_t size);
    // Gives back the large BLOBs of a row that left the store.
    void Release(TRowHandle row);

    int fColumns;
    int fRecNo = -1;
    std::vector<TRowHandle> fRows;
    std::vector<std::unique_ptr<std::uint8_t[]>> fBlocks;
    std::uint8_t* fBlock = nullptr; // the block rows are being added to
    std::size_t fBlockUsed = 0;
    std::size_t fBlockSize = 0;
    std::size_t fAllocated = 0;
    std::uint64_t fNextSerial = 1;
    std::vector<QByteArray> fLarge; // large BLOBs by slot; each slot belongs to one row
    std::vector<std::uint32_t> fFreeSlots;
    std::size_t fLargeBytes = 0;
    // Where the values of the row read last begin, so that reading a row
    // value by value does not walk it from its start each time. Rows are
    // never moved or reused while the store lives, so a handle names them.
    mutable TRowHandle fWalkedRow = nullptr;
    mutable std::vector<const std::uint8_t*> fWalked;
};

// Turns the engine's text bytes into texts and back: UTF-8, or the ANSI code
// page when the connection runs in ANSI mode.
class TRowTextCodec {
public:
    explicit TRowTextCodec(bool ansi = false) : fAnsi(ansi) {}
    QString Decode(const char* bytes, int length) const;
    QByteArray Encode(const QString& text) const;

private:
    bool fAnsi;
};
