/*
 * Reads and writes a field's value and converts it to the type a caller asks for. Each conversion
 * starts from Value(), which takes the value from the field's source or, without one, from the
 * field itself, and gives a neutral result for a null or not yet loaded value. The conversions
 * then go by the type the QVariant holds, which may differ from the declared field type.
 */
#include "components/fields.h"

#include "components/datetimeformat.h"

TField::TField(QString fieldName, TFieldType dataType, int size)
    : fFieldName(std::move(fieldName)), fDataType(dataType), fSize(size) {}

bool TField::IsBlob() const {
    switch (fDataType) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideMemo:
    case ftOraBlob:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}

bool TField::IsDateTime() const {
    return fDataType == ftDate || fDataType == ftTime || fDataType == ftDateTime;
}

TValue TField::Value() const {
    return fSource ? fSource->GetFieldValue(*this) : fOwnValue;
}

void TField::SetValue(const TValue& value) {
    if (fSource)
        fSource->SetFieldValue(*this, value);
    else
        fOwnValue = value.IsEmpty() ? TValue::Null() : value;
}

QVariant TField::AsVariant() const {
    const TValue value = Value();
    return value.IsNull() ? QVariant() : value.Data();
}

QString TField::AsString() const {
    const TValue value = Value();
    if (value.IsNull()) return QString();
    const QVariant& data = value.Data();
    if (data.typeId() == QMetaType::QByteArray) return QString::fromUtf8(data.toByteArray());
    // Seventeen significant digits let any double be read back unchanged, at the price of texts
    // such as 0.10000000000000001 for 0.1.
    if (data.typeId() == QMetaType::Double) return QString::number(data.toDouble(), 'g', 17);
    return data.toString();
}

std::int64_t TField::AsLargeInt() const {
    const TValue value = Value();
    if (value.IsNull()) return 0;
    const QVariant& data = value.Data();
    if (data.typeId() == QMetaType::QString || data.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const qint64 n = data.toString().trimmed().toLongLong(&ok);
        // Text that is no whole number is read as a double and cut toward zero: "12.7" gives 12,
        // and "abc" gives 0.
        return ok ? n : static_cast<std::int64_t>(data.toString().trimmed().toDouble());
    }
    // The cast cuts 2.9 to 2, as for text above; QVariant's own conversion would round it to 3.
    if (data.typeId() == QMetaType::Double) return static_cast<std::int64_t>(data.toDouble());
    return data.toLongLong();
}

int TField::AsInteger() const {
    return static_cast<int>(AsLargeInt());
}

double TField::AsFloat() const {
    const TValue value = Value();
    return value.IsNull() ? 0.0 : value.Data().toDouble();
}

bool TField::AsBoolean() const {
    const TValue value = Value();
    if (value.IsNull()) return false;
    const QVariant& data = value.Data();
    // Only "true" in any case or a nonzero whole number counts as true here, so "yes" is false;
    // QVariant's toBool would take it as true.
    if (data.typeId() == QMetaType::QString)
        return data.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               data.toLongLong() != 0;
    return data.toBool();
}

QDateTime TField::AsDateTime() const {
    const TValue value = Value();
    if (value.IsNull()) return QDateTime();
    const QVariant& data = value.Data();
    if (data.typeId() == QMetaType::QDateTime) return data.toDateTime();
    // A date field whose stored text does not read as a date reads as the zero date.
    if (IsDateTime()) return ZeroDateTime();
    return data.toDateTime();
}

QByteArray TField::AsBytes() const {
    const TValue value = Value();
    if (value.IsNull()) return QByteArray();
    const QVariant& data = value.Data();
    if (data.typeId() == QMetaType::QString) return data.toString().toUtf8();
    return data.toByteArray();
}
