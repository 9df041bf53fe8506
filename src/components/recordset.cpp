#include "components/recordset.h"

#include "components/ansitext.h"
#include "components/esqliteerror.h"

#include <QDateTime>

#include <cstring>

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
// Row header: rowid (8 bytes) and bookmark serial (8 bytes).
constexpr std::size_t kHeader = 16;

template <class T> T Load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The fewest little-endian bytes that hold the signed value.
int IntegerLength(std::int64_t value) {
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
    if (length < 8 && (p[length - 1] & 0x80)) u |= ~std::uint64_t(0) << (8 * length);
    return static_cast<std::int64_t>(u);
}
} // namespace

QString TRowTextCodec::Decode(const char* bytes, int length) const {
    return fAnsi ? FromAnsi(bytes, length) : QString::fromUtf8(bytes, length);
}

QByteArray TRowTextCodec::Encode(const QString& text) const {
    return fAnsi ? ToAnsi(text) : text.toUtf8();
}

// ---------------------------------------------------------------------------

void TRowBuilder::Begin(int columns) {
    fTags.clear();
    fEnds.clear();
    fData.clear();
    fLarge.clear();
    fTags.reserve(static_cast<std::size_t>(columns));
    fEnds.reserve(static_cast<std::size_t>(columns));
}

void TRowBuilder::AddBytes(TRowTag tag, const void* bytes, std::size_t length) {
    fTags.push_back(tag);
    if (length)
        fData.insert(fData.end(), static_cast<const std::uint8_t*>(bytes),
                     static_cast<const std::uint8_t*>(bytes) + length);
    fEnds.push_back(static_cast<std::uint32_t>(fData.size()));
}

void TRowBuilder::AddNull() {
    AddBytes(TRowTag::rtNull, nullptr, 0);
}

void TRowBuilder::AddInteger(std::int64_t value) {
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
    const std::size_t column = fTags.size();
    if (column < fReusable.size()) {
        const QByteArray& previous = fReusable[column];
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
}

void TRowBuilder::SetReusable(int column, const QByteArray& bytes) {
    if (column < 0) return;
    if (fReusable.size() <= std::size_t(column)) fReusable.resize(std::size_t(column) + 1);
    fReusable[std::size_t(column)] = bytes;
}

void TRowBuilder::AddDateTime(std::int64_t msecsSinceEpoch) {
    AddBytes(TRowTag::rtDateTime, &msecsSinceEpoch, sizeof msecsSinceEpoch);
}

// ---------------------------------------------------------------------------

TSQLiteRecordset::TSQLiteRecordset(int columns) : fColumns(columns) {
    fRows.reserve(8192);
}

TSQLiteRecordset::~TSQLiteRecordset() = default;

void TSQLiteRecordset::SetRow(int index, TRowHandle row) {
    TRowHandle& slot = fRows[static_cast<std::size_t>(index)];
    if (slot == row) return;
    const TRowHandle previous = slot;
    slot = row;
    Release(previous);
}

void TSQLiteRecordset::Release(TRowHandle row) {
    for (int c = 0; c < fColumns; ++c) {
        if (Tag(row, c) != TRowTag::rtLargeBlob) continue;
        const std::uint32_t index =
            Load<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(Bytes(row, c).first));
        fLargeBytes -= std::size_t(fLarge[index].size());
        fLarge[index] = QByteArray();
        fFreeSlots.push_back(index);
    }
}

TRowHandle TSQLiteRecordset::Allocate(std::size_t size) {
    // Rows are aligned to 8 bytes so that headers read naturally.
    size = (size + 7) & ~std::size_t(7);
    if (fBlocks.empty() || fBlockUsed + size > fBlockSize) {
        fBlockSize = std::max(kBlockSize, size);
        fBlocks.push_back(std::make_unique<std::uint8_t[]>(fBlockSize));
        fBlockUsed = 0;
        fAllocated += fBlockSize;
    }
    std::uint8_t* p = fBlocks.back().get() + fBlockUsed;
    fBlockUsed += size;
    return p;
}

TRowHandle TSQLiteRecordset::Store(const TRowBuilder& row, std::int64_t rowId) {
    if (row.Count() != fColumns)
        throw EDatabaseError(QStringLiteral("Row has %1 values, expected %2").arg(row.Count()).arg(fColumns));
    const std::size_t n = static_cast<std::size_t>(fColumns);
    const std::size_t size = kHeader + n + 4 * n + row.fData.size();
    auto* p = const_cast<std::uint8_t*>(Allocate(size));
    const std::uint64_t serial = fNextSerial++;
    std::memcpy(p, &rowId, 8);
    std::memcpy(p + 8, &serial, 8);
    std::memcpy(p + kHeader, row.fTags.data(), n);
    std::memcpy(p + kHeader + n, row.fEnds.data(), 4 * n);
    if (!row.fData.empty()) std::memcpy(p + kHeader + 5 * n, row.fData.data(), row.fData.size());
    // The builder's large BLOBs move to slots of the store; the row keeps the slot.
    for (int c = 0; c < fColumns; ++c) {
        if (row.fTags[std::size_t(c)] != TRowTag::rtLargeBlob) continue;
        auto* at = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(Bytes(p, c).first));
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

TRowHandle TSQLiteRecordset::StoreAs(const TRowBuilder& row, std::int64_t rowId, std::uint64_t bookmark) {
    TRowHandle stored = Store(row, rowId);
    std::memcpy(const_cast<std::uint8_t*>(stored) + 8, &bookmark, 8);
    return stored;
}

TRowHandle TSQLiteRecordset::Replace(TRowHandle row, const std::vector<std::pair<int, TValue>>& values,
                                     const TRowTextCodec& codec) {
    TRowBuilder builder;
    builder.Begin(fColumns);
    for (int c = 0; c < fColumns; ++c) {
        const TValue* replacement = nullptr;
        for (const auto& [column, value] : values)
            if (column == c) replacement = &value;
        if (!replacement) {
            const auto [bytes, length] = Bytes(row, c);
            if (Tag(row, c) == TRowTag::rtLargeBlob)
                builder.AddBlobBytes(LargeBlob(row, c));
            else
                builder.AddBytes(Tag(row, c), bytes, static_cast<std::size_t>(length));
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

void TSQLiteRecordset::Insert(TRowHandle row) {
    const int at = fRecNo < 0 ? 0 : std::min(fRecNo, RecordCount());
    fRows.insert(fRows.begin() + at, row);
}

void TSQLiteRecordset::Delete() {
    if (OnRow()) {
        const TRowHandle row = fRows[static_cast<std::size_t>(fRecNo)];
        fRows.erase(fRows.begin() + fRecNo);
        Release(row);
        if (fRecNo >= RecordCount()) --fRecNo;
    }
}

int TSQLiteRecordset::IndexOfBookmark(std::uint64_t bookmark) const {
    for (std::size_t i = 0; i < fRows.size(); ++i)
        if (Bookmark(fRows[i]) == bookmark) return static_cast<int>(i);
    return -1;
}

std::int64_t TSQLiteRecordset::RowId(TRowHandle row) {
    return Load<std::int64_t>(row);
}

std::uint64_t TSQLiteRecordset::Bookmark(TRowHandle row) {
    return Load<std::uint64_t>(row + 8);
}

TRowTag TSQLiteRecordset::Tag(TRowHandle row, int column) const {
    return static_cast<TRowTag>(row[kHeader + static_cast<std::size_t>(column)]);
}

std::pair<const char*, int> TSQLiteRecordset::Bytes(TRowHandle row, int column) const {
    const std::size_t n = static_cast<std::size_t>(fColumns);
    const std::uint8_t* ends = row + kHeader + n;
    const std::uint32_t end = Load<std::uint32_t>(ends + 4 * static_cast<std::size_t>(column));
    const std::uint32_t begin =
        column == 0 ? 0 : Load<std::uint32_t>(ends + 4 * static_cast<std::size_t>(column - 1));
    return {reinterpret_cast<const char*>(row + kHeader + 5 * n + begin), static_cast<int>(end - begin)};
}

TValue TSQLiteRecordset::Value(TRowHandle row, int column, const TRowTextCodec& codec) const {
    const auto [bytes, length] = Bytes(row, column);
    switch (Tag(row, column)) {
    case TRowTag::rtNull:
        return TValue::Null();
    case TRowTag::rtInteger:
        return TValue(
            QVariant::fromValue<qint64>(ReadInteger(reinterpret_cast<const std::uint8_t*>(bytes), length)),
            sclInteger);
    case TRowTag::rtFloat: {
        double d;
        std::memcpy(&d, bytes, sizeof d);
        return TValue(d, sclFloat);
    }
    case TRowTag::rtText:
        return TValue(codec.Decode(bytes, length), sclText);
    case TRowTag::rtBlob:
        return TValue(QByteArray(bytes, length), sclBlob);
    case TRowTag::rtLargeBlob:
        return TValue(LargeBlob(row, column), sclBlob);
    case TRowTag::rtDateTime: {
        std::int64_t ms;
        std::memcpy(&ms, bytes, sizeof ms);
        return TValue(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    }
    return TValue::Null();
}

const QByteArray& TSQLiteRecordset::LargeBlob(TRowHandle row, int column) const {
    const auto [bytes, length] = Bytes(row, column);
    return fLarge[Load<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(bytes))];
}

std::size_t TSQLiteRecordset::MemoryUsed() const {
    return fAllocated + fRows.capacity() * sizeof(TRowHandle) + fLargeBytes;
}
