/*
 * Translates declared column types to field types and back by scanning one mapping list in order;
 * the first enabled match wins, so item order decides between duplicates.
 */
#include "components/sqlitemapper.h"

TBkSqliteMapper::TBkSqliteMapper(QObject* owner)
    : QObject(owner), fMappings(std::make_unique<TMapCollection>()) {}

TBkSqliteMapper::~TBkSqliteMapper() = default;

void TBkSqliteMapper::SetMappings(TMapCollection* value) {
    // Null leaves the current items in place, and the mapper's own collection is never assigned
    // onto itself.
    if (value && value != fMappings.get()) fMappings->Assign(*value);
}

TFieldType TBkSqliteMapper::GetDefaultFieldType() const {
    return fEncoding == emAnsi ? ftString : ftWideString;
}

TFieldType TBkSqliteMapper::GetFieldTypeByDataType(const QString& dataType) const {
    for (int i = 0; i < fMappings->Count(); ++i) {
        const TMapItem* item = fMappings->Items(i);
        if (!item->Enabled() || item->DataType().compare(dataType, Qt::CaseInsensitive) != 0) continue;
        TFieldType type = item->FieldType();
        // Only the local copy is narrowed; the item keeps its wide type for a later switch of
        // encoding.
        if (fEncoding == emAnsi) {
            if (type == ftWideString)
                type = ftString;
            else if (type == ftWideMemo)
                type = ftMemo;
        }
        return type;
    }
    return GetDefaultFieldType();
}

QString TBkSqliteMapper::GetDataTypeByFieldType(TFieldType fieldType) const {
    if (fieldType == ftAutoInc) fieldType = ftInteger;
    for (int i = 0; i < fMappings->Count(); ++i) {
        const TMapItem* item = fMappings->Items(i);
        // Stored types are compared without narrowing: under emAnsi an ftWideString item reads as
        // ftString, but a search for ftString passes it by.
        if (item->Enabled() && item->FieldType() == fieldType) return item->DataType();
    }
    return QStringLiteral("varchar");
}
