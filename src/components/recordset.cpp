/*
 * Stores rows as packed bytes and reads single values back out of them. A row is its rowid and its
 * bookmark as varints, then one tagged value per column. TRowBuilder packs the values, StoreAs
 * copies them into a memory block, and the handle it returns is the address of those bytes. Large
 * BLOBs stay outside the blocks in numbered slots, and the row holds just the slot number. Storing
 * does not put a row in the list: Insert or SetRow does that, and SetRow and Delete free the slots
 * of the row they drop.
 */
#include "components/recordset.h"

#include "components/ansitext.h"
#include "components/esqliteerror.h"

#include <QDateTime>

#include <cstring>

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
// A value's byte: the storage class in the upper 3 bits, the length in the
// lower 5; kLongLength says that the length follows as a varint.
constexpr unsigned kLongLength = 31;

// Values start at any byte address, so they are copied out; reading through a cast pointer would
// be undefined for a misaligned address.
template <class T> T Load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Variable-length unsigned integers: 7 bits a byte, low bits first.
std::size_t VarintLength(std::uint64_t value) {
    // Must agree with PutVarint byte for byte, because callers size their memory with it before
    // writing.
    std::size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// The top bit of a byte says that more follow: 300 is written as AC 02, and GetVarint adds 44 and
// 2 * 128 back to 300. Returns the position after the last byte.
std::uint8_t* PutVarint(std::uint8_t* p, std::uint64_t value) {
    while (value >= 0x80) {
        *p++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *p++ = static_cast<std::uint8_t>(value);
    return p;
}

std::uint64_t GetVarint(const std::uint8_t*& p) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *p++;
        value |= std::uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return value;
    }
}

// Signed values as small unsigned ones: 0, -1, 1, -2, ... -> 0, 1, 2, 3, ...
std::uint64_t ZigZag(std::int64_t value) {
    // Keeps small negative rowids short, as a plain cast of -1 would need ten varint bytes. The
    // right shift gives all ones for a negative value, which flips the doubled bits: -3 becomes 5.
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t UnZigZag(std::uint64_t value) {
    // The second part is 0 for an even number and all ones for an odd one: 5 gives 2 with its bits
    // flipped, which is -3.
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

// The first value of a row: after its rowid and its serial number.
const std::uint8_t* FirstValue(const std::uint8_t* row) {
    // Each loop steps over one varint, including its last byte, the one without the top bit.
    while (*row++ & 0x80) {
    }
    while (*row++ & 0x80) {
    }
    return row;
}

// Steps over one value; returns its storage class, start and length.
const std::uint8_t* NextValue(const std::uint8_t* p, TRowTag& tag, const std::uint8_t*& bytes,
                              std::size_t& length) {
    const std::uint8_t head = *p++;
    tag = static_cast<TRowTag>(head >> 5);
    length = head & kLongLength;
    if (length == kLongLength) length = static_cast<std::size_t>(GetVarint(p));
    bytes = p;
    return p + length;
}

// The fewest little-endian bytes that hold the signed value.
int IntegerLength(std::int64_t value) {
    // Zero takes no bytes beyond the head byte. One byte holds -128 to 127, so 128 needs two. The
    // loop ends at seven because the limit for eight bytes would not fit the type.
    if (value == 0) return 0;
    for (int n = 1; n < 8; ++n) {
        const std::int64_t limit = std::int64_t(1) << (8 * n - 1);
        if (value >= -limit && value < limit) return n;
    }
    return 8;
}

std::int64_t ReadInteger(const std::uint8_t* p, int length) {
    if (length == 0) return 0;
    std::uint64_t u = 0;
    std::memcpy(&u, p, static_cast<std::size_t>(length));
    // Fills the missing high bytes with the sign: the single byte FF loads as 255 and becomes -1.
    // At eight bytes there is nothing to fill, and a shift by 64 would be undefined.
    if (length < 8 && (p[length - 1] & 0x80)) u |= ~std::uint64_t(0) << (8 * length);
    return static_cast<std::int64_t>(u);
}
} // namespace

// A row does not record how its text was encoded, so the codec given to Replace must match the one
// later given to Value.
QString TRowTextCodec::Decode(const char* bytes, int length) const {
    return fAnsi ? FromAnsi(bytes, length) : FromStoredUtf8(bytes, length);
}

QByteArray TRowTextCodec::Encode(const QString& text) const {
    return fAnsi ? ToAnsi(text) : ToStoredUtf8(text);
}

// ---------------------------------------------------------------------------

void TRowBuilder::Begin(int columns) {
    // Starts a new row but leaves the reusable and kept BLOBs in place; they belong to columns and
    // last until they are set again.
    fCount = 0;
    fData.clear();
    fLarge.clear();
    fLargeAt.clear();
    fData.reserve(static_cast<std::size_t>(columns) * 4);
}

void TRowBuilder::AddBytes(TRowTag tag, const void* bytes, std::size_t length) {
    const std::size_t at = fData.size();
    // Length 31 itself needs the varint, since 31 in the head is the mark for it. 30 bytes take 31
    // in all, 31 bytes take 33, and 200 bytes take 203, with a varint of two bytes. The tag must
    // fit the three bits left.
    const bool longLength = length >= kLongLength;
    fData.resize(at + 1 + (longLength ? VarintLength(length) : 0) + length);
    std::uint8_t* p = fData.data() + at;
    *p++ = static_cast<std::uint8_t>((static_cast<unsigned>(tag) << 5) | (longLength ? kLongLength : length));
    if (longLength) p = PutVarint(p, length);
    if (length) std::memcpy(p, bytes, length);
    ++fCount;
}

void TRowBuilder::AddNull() {
    AddBytes(TRowTag::rtNull, nullptr, 0);
}

void TRowBuilder::AddInteger(std::int64_t value) {
    // Copies the leading bytes of the value in memory, which are its low ones on a little-endian
    // machine; ReadInteger relies on the same order.
    AddBytes(TRowTag::rtInteger, &value, static_cast<std::size_t>(IntegerLength(value)));
}

void TRowBuilder::AddFloat(double value) {
    AddBytes(TRowTag::rtFloat, &value, sizeof value);
}

void TRowBuilder::AddText(const char* bytes, int length) {
    AddBytes(TRowTag::rtText, bytes, static_cast<std::size_t>(length));
}

void TRowBuilder::AddBlob(const void* bytes, int length) {
    if (length < kLargeBlobSize) {
        AddBytes(TRowTag::rtBlob, bytes, static_cast<std::size_t>(length));
        return;
    }
    // The count of values added so far is the column of the next one.
    const auto column = static_cast<std::size_t>(fCount);
    if (column < fReusable.size()) {
        const QByteArray& previous = fReusable[column];
        // Equal bytes share the earlier array instead of being copied, so a large BLOB repeated
        // from row to row is held once. The size is compared first so that memcmp stays within
        // both buffers.
        if (previous.size() == length && std::memcmp(previous.constData(), bytes, std::size_t(length)) == 0) {
            AddBlobBytes(previous);
            return;
        }
    }
    AddBlobBytes(QByteArray(static_cast<const char*>(bytes), length));
}

void TRowBuilder::AddBlobBytes(const QByteArray& bytes) {
    if (bytes.size() < kLargeBlobSize) {
        AddBytes(TRowTag::rtBlob, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return;
    }
    const auto index = static_cast<std::uint32_t>(fLarge.size());
    fLarge.push_back(bytes);
    AddBytes(TRowTag::rtLargeBlob, &index, sizeof index);
    // The index is the last thing written, so it starts four bytes before the end. StoreAs needs
    // this position to overwrite it with a slot number.
    fLargeAt.push_back(static_cast<std::uint32_t>(fData.size() - sizeof index));
}

void TRowBuilder::SetReusable(int column, const QByteArray& bytes) {
    if (column < 0) return;
    if (fReusable.size() <= std::size_t(column)) fReusable.resize(std::size_t(column) + 1);
    fReusable[std::size_t(column)] = bytes;
}

void TRowBuilder::SetKept(int column, const QByteArray& bytes) {
    if (column < 0) return;
    if (fKept.size() <= std::size_t(column)) fKept.resize(std::size_t(column) + 1);
    // The flag tells a column that was set from the gaps resize leaves, so that an empty array can
    // be kept too.
    fKept[std::size_t(column)] = {true, bytes};
}

// Adds the kept BLOB without comparing it to anything. On false nothing was added, and the caller
// must add a value itself or the row ends up one short.
bool TRowBuilder::AddKept() {
    const auto column = static_cast<std::size_t>(fCount);
    if (column >= fKept.size() || !fKept[column].first) return false;
    AddBlobBytes(fKept[column].second);
    return true;
}

void TRowBuilder::AddDateTime(std::int64_t msecsSinceEpoch) {
    AddBytes(TRowTag::rtDateTime, &msecsSinceEpoch, sizeof msecsSinceEpoch);
}

// ---------------------------------------------------------------------------

// The row list grows as rows come: a statement without rows (an INSERT of a
// script) costs no allocation.
TSQLiteRecordset::TSQLiteRecordset(int columns) : fColumns(columns) {}

TSQLiteRecordset::~TSQLiteRecordset() = default;

void TSQLiteRecordset::SetRow(int index, TRowHandle row) {
    TRowHandle& slot = fRows[static_cast<std::size_t>(index)];
    // Without this check, setting a row to itself would release the large BLOBs it still uses.
    if (slot == row) return;
    const TRowHandle previous = slot;
    slot = row;
    Release(previous);
}

// Frees the row's large BLOBs; its own bytes stay in their block. It must run once per row: a
// second run would put the same slot on the free list twice, and two later rows would share it. A
// handle kept beyond this may find another row's BLOB in its slot.
void TSQLiteRecordset::Release(TRowHandle row) {
    const std::uint8_t* p = FirstValue(row);
    for (int c = 0; c < fColumns; ++c) {
        TRowTag tag;
        const std::uint8_t* bytes;
        std::size_t length;
        p = NextValue(p, tag, bytes, length);
        if (tag != TRowTag::rtLargeBlob) continue;
        const auto index = Load<std::uint32_t>(bytes);
        fLargeBytes -= std::size_t(fLarge[index].size());
        fLarge[index] = QByteArray();
        fFreeSlots.push_back(index);
    }
}

// The limit for a block of its own is 262144 bytes, a quarter of a block, so less than that is
// left unused when a new block is started. Blocks are not moved, which keeps handles and cell
// pointers valid as more rows come.
std::uint8_t* TSQLiteRecordset::Allocate(std::size_t size) {
    // A row larger than a block gets a block of its own; the current block
    // keeps taking the rows after it.
    if (size > kBlockSize / 4) {
        fBlocks.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]));
        fAllocated += size;
        return fBlocks.back().get();
    }
    if (!fBlock || fBlockUsed + size > fBlockSize) {
        // Not zero-filled: pages that no row reaches stay untouched.
        fBlocks.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kBlockSize]));
        fBlock = fBlocks.back().get();
        fBlockSize = kBlockSize;
        fBlockUsed = 0;
        fAllocated += kBlockSize;
    }
    std::uint8_t* p = fBlock + fBlockUsed;
    fBlockUsed += size;
    return p;
}

TRowHandle TSQLiteRecordset::Store(const TRowBuilder& row, std::int64_t rowId) {
    return StoreAs(row, rowId, fNextSerial++);
}

TRowHandle TSQLiteRecordset::StoreAs(const TRowBuilder& row, std::int64_t rowId, std::uint64_t bookmark) {
    // Readers walk exactly fColumns values without an end mark, so a short row would send them
    // past its bytes.
    if (row.Count() != fColumns)
        throw EDatabaseError(QStringLiteral("Row has %1 values, expected %2").arg(row.Count()).arg(fColumns));
    const std::uint64_t id = ZigZag(rowId);
    const std::size_t head = VarintLength(id) + VarintLength(bookmark);
    std::uint8_t* p = Allocate(head + row.fData.size());
    PutVarint(PutVarint(p, id), bookmark);
    if (!row.fData.empty()) std::memcpy(p + head, row.fData.data(), row.fData.size());
    // The builder's large BLOBs move to slots of the store; the row keeps the slot.
    for (std::size_t k = 0; k < row.fLargeAt.size(); ++k) {
        // The stored copy still holds the builder's index here. It is read first to find the BLOB
        // and then overwritten by the slot number of the same four bytes; the builder's own data
        // is unchanged.
        std::uint8_t* at = p + head + row.fLargeAt[k];
        const QByteArray& bytes = row.fLarge[Load<std::uint32_t>(at)];
        std::uint32_t slot;
        if (!fFreeSlots.empty()) {
            slot = fFreeSlots.back();
            fFreeSlots.pop_back();
            fLarge[slot] = bytes;
        } else {
            slot = static_cast<std::uint32_t>(fLarge.size());
            fLarge.push_back(bytes);
        }
        fLargeBytes += std::size_t(bytes.size());
        std::memcpy(at, &slot, sizeof slot);
    }
    return p;
}

// Builds a new row from an old one with some columns changed and leaves the old one as it is; the
// result takes its place in the list only through SetRow. Unchanged values are copied in their
// packed form, so their text is not decoded and encoded again.
TRowHandle TSQLiteRecordset::Replace(TRowHandle row, const std::vector<std::pair<int, TValue>>& values,
                                     const TRowTextCodec& codec) {
    TRowBuilder builder;
    builder.Begin(fColumns);
    for (int c = 0; c < fColumns; ++c) {
        const TValue* replacement = nullptr;
        // The search runs through to the end, so the last of several entries for one column wins.
        for (const auto& [column, value] : values)
            if (column == c) replacement = &value;
        if (!replacement) {
            const TCell cell = Cell(row, c);
            // The cell holds a slot number of the store, while the builder expects an index into
            // its own list, so the BLOB itself is passed on; both then share its bytes.
            if (cell.tag == TRowTag::rtLargeBlob)
                builder.AddBlobBytes(LargeBlob(row, c));
            else
                builder.AddBytes(cell.tag, cell.bytes, static_cast<std::size_t>(cell.length));
            continue;
        }
        const TValue& v = *replacement;
        if (v.IsNull()) {
            builder.AddNull();
            continue;
        }
        const QVariant& data = v.Data();
        switch (data.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
            builder.AddInteger(data.toLongLong());
            break;
        case QMetaType::ULongLong:
            builder.AddInteger(static_cast<std::int64_t>(data.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            builder.AddFloat(data.toDouble());
            break;
        case QMetaType::QByteArray:
            builder.AddBlobBytes(data.toByteArray());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime: {
            const QDateTime dt = data.toDateTime();
            // Keeps the clock reading and not the instant: 10:00 in a local zone is stored, and
            // read back, as 10:00 UTC.
            builder.AddDateTime(QDateTime(dt.date(), dt.time(), Qt::UTC).toMSecsSinceEpoch());
            break;
        }
        default: {
            const QByteArray text = codec.Encode(data.toString());
            builder.AddText(text.constData(), int(text.size()));
            break;
        }
        }
    }
    // The copy keeps the bookmark of the row it replaces.
    return StoreAs(builder, RowId(row), Bookmark(row));
}

// The row goes before the current one, first when the position is before the start and last when
// it is past the end. fRecNo does not change, so on a row it now points at the inserted one.
void TSQLiteRecordset::Insert(TRowHandle row) {
    const int at = fRecNo < 0 ? 0 : std::min(fRecNo, RecordCount());
    fRows.insert(fRows.begin() + at, row);
}

void TSQLiteRecordset::Delete() {
    if (OnRow()) {
        const TRowHandle row = fRows[static_cast<std::size_t>(fRecNo)];
        fRows.erase(fRows.begin() + fRecNo);
        Release(row);
        // After the last row is deleted the position moves to the new last one, from 2 to 1 of
        // three rows; deleting the only row leaves -1.
        if (fRecNo >= RecordCount()) --fRecNo;
    }
}

// Reads the bookmark of one row after another, so the time grows with the row count; -1 means not
// found.
int TSQLiteRecordset::IndexOfBookmark(std::uint64_t bookmark) const {
    for (std::size_t i = 0; i < fRows.size(); ++i)
        if (Bookmark(fRows[i]) == bookmark) return static_cast<int>(i);
    return -1;
}

std::int64_t TSQLiteRecordset::RowId(TRowHandle row) {
    return UnZigZag(GetVarint(row));
}

std::uint64_t TSQLiteRecordset::Bookmark(TRowHandle row) {
    while (*row++ & 0x80) {
    }
    return GetVarint(row);
}

// Values have no fixed offsets, so their starts are remembered for the row read last. After column
// 5 of a row, column 2 is found at once and column 7 needs two more steps, but switching rows for
// each call starts over. The column must be below fColumns. Although const, this changes the
// remembered state, so two threads must not read one recordset at the same time.
TSQLiteRecordset::TCell TSQLiteRecordset::Cell(TRowHandle row, int column) const {
    if (row != fWalkedRow) {
        fWalkedRow = row;
        fWalked.clear();
        fWalked.push_back(FirstValue(row));
    }
    // Walks on from the last value whose start is known.
    TRowTag tag;
    const std::uint8_t* bytes;
    std::size_t length;
    while (fWalked.size() <= static_cast<std::size_t>(column))
        fWalked.push_back(NextValue(fWalked.back(), tag, bytes, length));
    NextValue(fWalked[static_cast<std::size_t>(column)], tag, bytes, length);
    return {tag, bytes, static_cast<int>(length)};
}

TRowTag TSQLiteRecordset::Tag(TRowHandle row, int column) const {
    return Cell(row, column).tag;
}

TValue TSQLiteRecordset::Value(TRowHandle row, int column, const TRowTextCodec& codec) const {
    const TCell cell = Cell(row, column);
    const auto* bytes = reinterpret_cast<const char*>(cell.bytes);
    switch (cell.tag) {
    case TRowTag::rtNull:
        return TValue::Null();
    case TRowTag::rtInteger:
        return TValue(QVariant::fromValue<qint64>(ReadInteger(cell.bytes, cell.length)), sclInteger);
    case TRowTag::rtFloat:
        return TValue(Load<double>(cell.bytes), sclFloat);
    case TRowTag::rtText:
        return TValue(codec.Decode(bytes, cell.length), sclText);
    case TRowTag::rtBlob:
        // Copies the bytes, so the value does not depend on the recordset's memory; a large BLOB
        // is shared instead.
        return TValue(QByteArray(bytes, cell.length), sclBlob);
    case TRowTag::rtLargeBlob:
        return TValue(fLarge[Load<std::uint32_t>(cell.bytes)], sclBlob);
    case TRowTag::rtDateTime:
        return TValue(QDateTime::fromMSecsSinceEpoch(Load<std::int64_t>(cell.bytes), Qt::UTC));
    }
    return TValue::Null();
}

TValue TSQLiteRecordset::Bytes(TRowHandle row, int column) const {
    const TCell cell = Cell(row, column);
    // Gives text as its stored bytes, undecoded. The other kinds need no codec, so the default one
    // passed here has no effect on them.
    if (cell.tag != TRowTag::rtText) return Value(row, column, TRowTextCodec());
    return TValue(QByteArray(reinterpret_cast<const char*>(cell.bytes), cell.length), sclText);
}

// Only for a cell tagged rtLargeBlob; other bytes would be taken as a slot number. Storing another
// row can move the slots, so the reference should be copied before that.
const QByteArray& TSQLiteRecordset::LargeBlob(TRowHandle row, int column) const {
    return fLarge[Load<std::uint32_t>(Cell(row, column).bytes)];
}

std::size_t TSQLiteRecordset::MemoryUsed() const {
    // Counts whole blocks, including their unused ends. An array shared by several rows counts
    // once for each slot.
    return fAllocated + fRows.capacity() * sizeof(TRowHandle) + fLargeBytes;
}
