/*
 * Copies one type mapping onto another, and leaves sources of other classes to the base class.
 */
#include "mapitems.h"

void TMapItem::Assign(const TCollectionItem& source) {
    if (const auto* item = qobject_cast<const TMapItem*>(&source)) {
        fDataType = item->fDataType;
        fFieldType = item->fFieldType;
        fEnabled = item->fEnabled;
        return;
    }
    TCollectionItem::Assign(source);
}
