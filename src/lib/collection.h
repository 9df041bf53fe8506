// Owned, ordered collections of items that are stored by their published
// properties: the registered databases, the user tools, the extensions and the
// type mappings. The configuration file writes each item as one "o" element.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCollection;

// One item of a TCollection. Its Q_PROPERTY declarations are what is stored.
class TCollectionItem : public QObject {
    Q_OBJECT
public:
    TCollectionItem() = default;
    // The collection that holds the item; nullptr while it is held by none.
    TCollection* Collection() const { return fCollection; }
    // Position in the collection, -1 when it is held by none.
    int Index() const;
    virtual QString DisplayName() const { return QString(); }
    // Copies the stored contents of another item of the same class; any other
    // source raises Exception ("Cannot assign a X to a Y").
    virtual void Assign(const TCollectionItem& source);

private:
    friend class TCollection;
    TCollection* fCollection = nullptr;
};

// The collection owns its items; they live until deleted or cleared.
class TCollection : public QObject {
    Q_OBJECT
public:
    int Count() const { return static_cast<int>(fItems.size()); }
    // The item at index; raises Exception for an index out of range.
    TCollectionItem* ItemAt(int index) const;
    // A new item of the collection's class, appended.
    TCollectionItem* AddItem();
    void Delete(int index);
    void Clear();
    // Replaces the items with copies of the source's items (same item class).
    void Assign(const TCollection& source);
    // The class of the items, used to create them when a file is read.
    virtual const QMetaObject* ItemClass() const = 0;

protected:
    virtual std::unique_ptr<TCollectionItem> NewItem() const = 0;

private:
    void CheckIndex(int index) const;
    std::vector<std::unique_ptr<TCollectionItem>> fItems;
};

// Typed access for a collection of one item class. A concrete collection is
//   class TToolCollection : public TOwnedCollection<TToolItem> { Q_OBJECT };
template <class Item> class TOwnedCollection : public TCollection {
public:
    Item* Add() { return static_cast<Item*>(AddItem()); }
    Item* Items(int index) const { return static_cast<Item*>(ItemAt(index)); }
    Item* GetItem(int index) const { return Items(index); }
    // Copies value's contents into the item at index.
    void SetItem(int index, const Item& value) { Items(index)->Assign(value); }
    const QMetaObject* ItemClass() const override { return &Item::staticMetaObject; }

protected:
    std::unique_ptr<TCollectionItem> NewItem() const override { return std::make_unique<Item>(); }
};

// A list of text lines stored as one element: the attribute Count and one
// child "l<index>" for every line that is not empty.
class TStringList : public QObject {
    Q_OBJECT
public:
    TStringList() = default;
    QStringList Lines() const { return fLines; }
    void SetLines(const QStringList& lines) { fLines = lines; }
    int Count() const { return static_cast<int>(fLines.size()); }
    void Clear() { fLines.clear(); }
    void Assign(const TStringList& source) { fLines = source.fLines; }

private:
    QStringList fLines;
};
