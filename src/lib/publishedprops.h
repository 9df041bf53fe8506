// Reflection over the published properties of an object: the Q_PROPERTY
// declarations of QObject classes, inherited ones included, QObject's own left out.
#pragma once

#include <QStringList>

class QObject;

// Clears the list and adds the names of the object's published properties, sorted.
void GetPublishedPropNames(const QObject* object, QStringList& names);

// Copies every published property of source onto dest, which must be of the
// same class. A property that holds an object hands its pointer to the
// destination's setter, which copies the contents (the destination keeps its
// own object). Raises Exception for a missing object, a class mismatch or a
// property the source does not have; properties copied before stay copied.
void CopyPublishedProps(const QObject* source, QObject* dest);
