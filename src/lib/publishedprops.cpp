/*
 * Lists an object's properties through its meta-object and copies their values to another object
 * of the same class. The copy walks the sorted name list, so setters run in that order and not in
 * declared order.
 */
#include "publishedprops.h"

#include "exception.h"

#include <QMetaProperty>
#include <QObject>

void GetPublishedPropNames(const QObject* object, QStringList& names) {
    names.clear();
    if (!object) return;
    const QMetaObject* meta = object->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    names.sort();
}

void CopyPublishedProps(const QObject* source, QObject* dest) {
    if (!source || !dest) throw Exception(QStringLiteral("Source or DestObject can not be nil"));
    // The names must be equal, so an object of a derived class is refused too.
    if (qstrcmp(source->metaObject()->className(), dest->metaObject()->className()) != 0)
        throw Exception(QStringLiteral("Source Object does not have the same type of Dest Object"));

    QStringList names;
    GetPublishedPropNames(source, names);
    const QMetaObject* meta = source->metaObject();
    for (const QString& name : names) {
        int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0) throw Exception(QStringLiteral("Can not find the %1 property").arg(name));
        QMetaProperty property = meta->property(index);
        // A read-only property is passed over without an error.
        if (!property.isWritable()) continue;
        // Object-valued properties pass the same pointer; the setter assigns contents.
        property.write(dest, property.read(source));
    }
}
