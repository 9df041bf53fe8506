#include "components/blobstream.h"

#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <cstring>

namespace {
bool IsWideText(TFieldType type) {
    return type == ftWideMemo || type == ftWideString || type == ftFixedWideChar;
}
bool IsEightBitText(TFieldType type) {
    return type == ftMemo || type == ftString || type == ftFixedChar || type == ftFmtMemo;
}
} // namespace

TSQLiteBlobStream::TSQLiteBlobStream(TField* field, TBlobStreamMode mode) : fField(field) {
    fDataSet = field ? dynamic_cast<TSQLite3CustomDataset*>(field->ValueSource()) : nullptr;
    if (!fDataSet) throw EDatabaseError(QStringLiteral("The field does not belong to a dataset"));
    if (!field->IsBlob() && !IsWideText(field->DataType()) && !IsEightBitText(field->DataType()))
        throw EDatabaseError(Tr("Field '%1' is not a BLOB or memo field").arg(field->DisplayName()));
    if (mode != bmRead) {
        if (field->ReadOnly())
            throw EDatabaseError(Tr("Field '%1' cannot be modified").arg(field->DisplayName()));
        if (fDataSet->State() != dsEdit && fDataSet->State() != dsInsert)
            throw EDatabaseError(Tr("Dataset not in edit or insert mode"));
    }
    if (mode == bmWrite) {
        fModified = true;
    } else {
        const TValue value = field->Value();
        if (!value.IsNull()) {
            const QVariant& data = value.Data();
            if (data.typeId() == QMetaType::QByteArray) {
                fData = data.toByteArray();
            } else if (IsWideText(field->DataType())) {
                const QString text = data.toString();
                fData = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            } else {
                fData = fDataSet->Codec().Encode(data.toString());
            }
        }
    }
    QIODevice::open(mode == bmRead ? QIODevice::ReadOnly
                                   : (mode == bmWrite ? QIODevice::WriteOnly : QIODevice::ReadWrite));
}

TSQLiteBlobStream::~TSQLiteBlobStream() {
    if (isOpen()) close();
}

qint64 TSQLiteBlobStream::readData(char* data, qint64 maxSize) {
    const qint64 available = std::max<qint64>(0, fData.size() - pos());
    const qint64 n = std::min(maxSize, available);
    if (n > 0) std::memcpy(data, fData.constData() + pos(), static_cast<std::size_t>(n));
    return n;
}

namespace {
// A value that grows past this size gets a buffer of its own mapping, which
// the system grows in place: growing it copies nothing and leaves no freed
// copies behind. Pages that are not written take no memory.
constexpr qint64 kLargeValue = 1024 * 1024;
constexpr qint64 kMappedBuffer = 64 * 1024 * 1024;
} // namespace

qint64 TSQLiteBlobStream::writeData(const char* data, qint64 maxSize) {
    const qint64 end = pos() + maxSize;
    if (end > fData.capacity() && end > kLargeValue) fData.reserve(std::max(end + end / 2, kMappedBuffer));
    if (end > fData.size()) fData.resize(end);
    std::memcpy(fData.data() + pos(), data, static_cast<std::size_t>(maxSize));
    fModified = true;
    return maxSize;
}

void TSQLiteBlobStream::Truncate() {
    fData.clear();
    seek(0);
    fModified = true;
}

void TSQLiteBlobStream::Flush() {
    if (!fModified) return;
    if (!fDataSet) throw EDatabaseError(QStringLiteral("The dataset of the stream is gone"));
    // Bytes written through the stream are stored as a BLOB, byte for byte,
    // whatever the field's type: decoding them as a text would change them.
    if (fData.capacity() > fData.size()) fData.squeeze();
    const TValue value(fData);
    // Through the dataset, so that the field counts as modified and its
    // change is announced; an empty stream writes an empty value, not NULL.
    fDataSet->SetFieldValue(*fField, value);
    fModified = false;
}

void TSQLiteBlobStream::close() {
    try {
        Flush();
    } catch (const std::exception& e) {
        fModified = false;
        HandleAppException(e);
    }
    QIODevice::close();
}
