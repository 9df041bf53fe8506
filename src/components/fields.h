// Field values and fields: the typed values of a dataset's columns and of the
// parameters that statements are run with.
#pragma once

#include "lib/fieldtype.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

// The engine's storage classes (the values of SQLITE_INTEGER .. SQLITE_BLOB);
// sclNone for values that did not come from the engine.
enum TStorageClass : std::uint8_t { sclNone = 0, sclInteger = 1, sclFloat = 2, sclText = 3, sclBlob = 4 };

// One value with an explicit state: empty (not loaded yet), null, or a value.
// A value read from the engine keeps the storage class the engine reported
// (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB); values that come
// from elsewhere have storage class 0.
class TValue {
public:
    enum TState : std::uint8_t { vsEmpty, vsNull, vsValue };

    TValue() = default;
    TValue(QVariant data, int storageClass = 0)
        : fData(std::move(data)), fState(vsValue), fClass(storageClass) {}
    static TValue Null() {
        TValue v;
        v.fState = vsNull;
        return v;
    }

    TState State() const { return fState; }
    bool IsEmpty() const { return fState == vsEmpty; }
    bool IsNull() const { return fState != vsValue; }
    const QVariant& Data() const { return fData; }
    int StorageClass() const { return fClass; }

    bool operator==(const TValue& other) const {
        return fState == other.fState && (fState != vsValue || fData == other.fData);
    }

private:
    QVariant fData;
    TState fState = vsEmpty;
    std::uint8_t fClass = 0;
};

class TField;

// Where a field bound to a dataset keeps its value: the dataset's active record.
class IFieldValueSource {
public:
    virtual ~IFieldValueSource() = default;
    virtual TValue GetFieldValue(const TField& field) const = 0;
    virtual void SetFieldValue(TField& field, const TValue& value) = 0;
};

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// A typed column of a dataset, or a free-standing value (a statement
// parameter): without a value source the field keeps its own value.
class TField {
public:
    TField(QString fieldName, TFieldType dataType, int size = 0);
    virtual ~TField() = default;

    const QString& FieldName() const { return fFieldName; }
    TFieldType DataType() const { return fDataType; }
    int Size() const { return fSize; }
    void SetSize(int value) { fSize = value; }
    int Precision() const { return fPrecision; }
    void SetPrecision(int value) { fPrecision = value; }
    // Position among the dataset's field definitions, from 1; 0 for fields
    // that are not data fields.
    int FieldNo() const { return fFieldNo; }
    void SetFieldNo(int value) { fFieldNo = value; }
    // Position in the dataset's field list, from 0.
    int Index() const { return fIndex; }
    void SetIndex(int value) { fIndex = value; }
    TFieldKind FieldKind() const { return fKind; }
    void SetFieldKind(TFieldKind value) { fKind = value; }
    bool IsDataField() const { return fKind == TFieldKind::fkData; }
    // The label shown for the field; its name when no label is set.
    QString DisplayName() const { return fDisplayLabel.isEmpty() ? fFieldName : fDisplayLabel; }
    void SetDisplayLabel(const QString& value) { fDisplayLabel = value; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value) { fReadOnly = value; }
    bool Required() const { return fRequired; }
    void SetRequired(bool value) { fRequired = value; }

    IFieldValueSource* ValueSource() const { return fSource; }
    void SetValueSource(IFieldValueSource* source) { fSource = source; }

    bool IsBlob() const;
    bool IsDateTime() const;

    TValue Value() const;
    void SetValue(const TValue& value);
    void Clear() { SetValue(TValue::Null()); }
    bool IsNull() const { return Value().IsNull(); }

    // The value converted for the caller; a null value gives an empty text, 0,
    // false, an invalid date-time or no bytes.
    QVariant AsVariant() const;
    QString AsString() const;
    std::int64_t AsLargeInt() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

    void SetAsString(const QString& value) { SetValue(TValue(value)); }
    void SetAsLargeInt(std::int64_t value) { SetValue(TValue(QVariant::fromValue<qint64>(value))); }
    void SetAsInteger(int value) { SetValue(TValue(value)); }
    void SetAsFloat(double value) { SetValue(TValue(value)); }
    void SetAsBoolean(bool value) { SetValue(TValue(value)); }
    void SetAsDateTime(const QDateTime& value) { SetValue(TValue(value)); }
    void SetAsBytes(const QByteArray& value) { SetValue(TValue(value)); }

private:
    QString fFieldName;
    QString fDisplayLabel;
    TFieldType fDataType;
    int fSize = 0;
    int fPrecision = 0;
    int fFieldNo = 0;
    int fIndex = -1;
    TFieldKind fKind = TFieldKind::fkData;
    bool fReadOnly = false;
    bool fRequired = false;
    IFieldValueSource* fSource = nullptr;
    TValue fOwnValue = TValue::Null();
};

// The fields a statement's numbered parameters select: ":N" is entry N.
using TFieldList = std::vector<TField*>;
