/*
 * Maps field types to enumerator names and back through Qt's meta-enum data.
 */
#include "fieldtype.h"

#include <QMetaEnum>

QString FieldTypeName(TFieldType type) {
    return QString::fromLatin1(QMetaEnum::fromType<TFieldType>().valueToKey(type));
}

bool FieldTypeFromName(const QString& name, TFieldType& type) {
    bool ok = false;
    int value = QMetaEnum::fromType<TFieldType>().keyToValue(name.toLatin1().constData(), &ok);
    // An unknown name leaves the caller's type unchanged.
    if (ok) type = static_cast<TFieldType>(value);
    return ok;
}
