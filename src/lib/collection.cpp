/*
 * Implements ownership and copying for the collections. Items are created through the virtual
 * NewItem, so this code never names a concrete class, and their contents are copied by way of
 * their published properties.
 */
#include "collection.h"

#include "exception.h"
#include "publishedprops.h"

// Searches the collection on each call, because a stored position would go stale when an earlier
// item is deleted.
int TCollectionItem::Index() const {
    if (!fCollection) return -1;
    for (int i = 0; i < fCollection->Count(); ++i)
        if (fCollection->ItemAt(i) == this) return i;
    return -1;
}

void TCollectionItem::Assign(const TCollectionItem& source) {
    // The classes must be identical; an item of a derived class is refused too.
    if (source.metaObject() != metaObject())
        throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(QString::fromLatin1(source.metaObject()->className()),
                                 QString::fromLatin1(metaObject()->className())));
    CopyPublishedProps(&source, this);
}

void TCollection::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TCollectionItem* TCollection::ItemAt(int index) const {
    CheckIndex(index);
    return fItems[static_cast<size_t>(index)].get();
}

TCollectionItem* TCollection::AddItem() {
    std::unique_ptr<TCollectionItem> item = NewItem();
    item->fCollection = this;
    fItems.push_back(std::move(item));
    return fItems.back().get();
}

void TCollection::Delete(int index) {
    CheckIndex(index);
    // Destroys the item and moves later ones down by one, so pointers to it dangle.
    fItems.erase(fItems.begin() + index);
}

void TCollection::Clear() {
    fItems.clear();
}

void TCollection::Assign(const TCollection& source) {
    // Without this, Clear would destroy the source's items before they were copied.
    if (&source == this) return;
    if (source.ItemClass() != ItemClass())
        throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(QString::fromLatin1(source.metaObject()->className()),
                                 QString::fromLatin1(metaObject()->className())));
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        AddItem()->Assign(*source.ItemAt(i));
}
