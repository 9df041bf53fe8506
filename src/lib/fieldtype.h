// The dataset field types: what a declared column type becomes in a dataset,
// and the names under which the configuration stores them ("ftInteger").
#pragma once

#include <QObject>
#include <QString>

namespace FieldTypes {
Q_NAMESPACE

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};
Q_ENUM_NS(TFieldType)

} // namespace FieldTypes

using FieldTypes::TFieldType;
using enum FieldTypes::TFieldType;

// "ftInteger" for ftInteger; an empty text for a value outside the enumeration.
QString FieldTypeName(TFieldType type);
// The field type of a name ("ftInteger"), or false when there is none.
bool FieldTypeFromName(const QString& name, TFieldType& type);
