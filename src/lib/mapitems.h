// The type mappings: which dataset field type a declared column type becomes.
// The configuration stores its list of mappings with these items, and the
// global type mapper of the connections is filled from them.
#pragma once

#include "lib/collection.h"
#include "lib/fieldtype.h"

#include <QObject>
#include <QString>

// Option types shared by the type mapper and the configuration; their value
// names are what the configuration file stores ("emUnicode", "dof9").
namespace MapperTypes {
Q_NAMESPACE

// How texts cross the engine boundary.
enum TEncodingMap { emUnicode, emAnsi };
Q_ENUM_NS(TEncodingMap)

// sdfSQLite: dates are stored and shown as "YYYY-MM-DD" / "HH:NN:SS".
enum TSQLiteDateFormat { sdfStandard, sdfSQLite };
Q_ENUM_NS(TSQLiteDateFormat)

// The engine's twelve time-string shapes.
enum TOutputDateFormat { dof1, dof2, dof3, dof4, dof5, dof6, dof7, dof8, dof9, dof10, dof11, dof12 };
Q_ENUM_NS(TOutputDateFormat)

} // namespace MapperTypes

using MapperTypes::TEncodingMap;
using MapperTypes::TOutputDateFormat;
using MapperTypes::TSQLiteDateFormat;
using enum MapperTypes::TEncodingMap;
using enum MapperTypes::TSQLiteDateFormat;
using enum MapperTypes::TOutputDateFormat;

// One mapping of a declared SQL type name (compared without regard to case)
// to a field type. Only enabled mappings take part in lookups.
class TMapItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(FieldTypes::TFieldType FieldType READ FieldType WRITE SetFieldType)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
public:
    TMapItem() = default;

    QString DataType() const { return fDataType; }
    void SetDataType(const QString& value) { fDataType = value; }
    TFieldType FieldType() const { return fFieldType; }
    void SetFieldType(TFieldType value) { fFieldType = value; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool value) { fEnabled = value; }

    QString DisplayName() const override { return fDataType; }
    // From another TMapItem: copies DataType, FieldType and Enabled.
    void Assign(const TCollectionItem& source) override;

private:
    TFieldType fFieldType = ftUnknown;
    QString fDataType;
    bool fEnabled = true;
};

// Mappings in lookup order: the first match wins.
//   Add() appends a new item, GetItem/Items(i) the item, SetItem(i, value)
//   copies value into the item at i, Count(), Delete(i), Clear(), Assign().
class TMapCollection : public TOwnedCollection<TMapItem> {
    Q_OBJECT
public:
    TMapCollection() = default;
};
