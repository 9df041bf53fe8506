/*
 * Exercises a collection of mapping items: adding, copying, deleting and the properties by which
 * an item is stored. The collection creates its items through Add, and both SetItem and Assign
 * copy contents into items that belong to the target. The last test goes through Qt's meta-object
 * data instead of the methods, because property names, their order and the enum names matter
 * there.
 */
#include "lib/exception.h"
#include "lib/mapitems.h"

#include <QMetaProperty>
#include <gtest/gtest.h>

namespace {

// Shares the base class with TMapItem but is not one, which makes it a source that Assign must
// refuse. Q_OBJECT in a source file is why the generated moc file is included at the end.
class OtherItem : public TCollectionItem {
    Q_OBJECT
};

} // namespace

TEST(MapItems, NewItemIsEnabledAndNamedByItsDataType) {
    TMapCollection mappings;
    TMapItem* item = mappings.Add();
    EXPECT_TRUE(item->Enabled());
    EXPECT_EQ(item->Collection(), &mappings);
    item->SetDataType("INTEGER");
    EXPECT_EQ(item->DisplayName(), "INTEGER");
    EXPECT_EQ(mappings.Add()->Index(), 1);
    EXPECT_EQ(mappings.Count(), 2);
}

TEST(MapItems, SetItemAndAssignCopyContentsNotIdentity) {
    TMapCollection mappings;
    mappings.Add();
    // This item belongs to no collection, so the check on Collection() below shows that the stored
    // item keeps its own owner.
    TMapItem value;
    value.SetDataType("text");
    value.SetFieldType(ftWideMemo);
    value.SetEnabled(false);
    mappings.SetItem(0, value);
    TMapItem* stored = mappings.GetItem(0);
    EXPECT_NE(stored, &value);
    EXPECT_EQ(stored->DataType(), "text");
    EXPECT_EQ(stored->FieldType(), ftWideMemo);
    EXPECT_FALSE(stored->Enabled());
    EXPECT_EQ(stored->Collection(), &mappings);

    TMapCollection copy;
    // The item already there must go: one item after Assign, not two, shows that contents are
    // replaced and not appended.
    copy.Add()->SetDataType("stale");
    copy.Assign(mappings);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_NE(copy.Items(0), stored);
    EXPECT_EQ(copy.Items(0)->DataType(), "text");
    EXPECT_FALSE(copy.Items(0)->Enabled());
    EXPECT_EQ(copy.Items(0)->Collection(), &copy);
}

TEST(MapItems, AssignFromAnotherClassAndBadIndexRaise) {
    TMapCollection mappings;
    TMapItem* item = mappings.Add();
    item->SetDataType("keep");
    OtherItem other;
    EXPECT_THROW(item->Assign(other), Exception);
    // A refused Assign must leave the target as it was.
    EXPECT_EQ(item->DataType(), "keep");
    // With one item, index 1 is the first past the end, and -1 is just before the start.
    EXPECT_THROW(mappings.GetItem(1), Exception);
    EXPECT_THROW(mappings.Delete(-1), Exception);
    mappings.Delete(0);
    EXPECT_EQ(mappings.Count(), 0);
}

// The stored form of an item is its published properties in declared order.
TEST(MapItems, PublishedPropertiesInDeclaredOrderWithEnumNames) {
    const QMetaObject& meta = TMapItem::staticMetaObject;
    // The property count includes inherited ones, so the base class's count is the index of the
    // first property TMapItem declares itself.
    int first = TCollectionItem::staticMetaObject.propertyCount();
    ASSERT_EQ(meta.propertyCount() - first, 3);
    EXPECT_STREQ(meta.property(first).name(), "DataType");
    EXPECT_STREQ(meta.property(first + 1).name(), "FieldType");
    EXPECT_STREQ(meta.property(first + 2).name(), "Enabled");
    QMetaProperty fieldType = meta.property(first + 1);
    // Without a registered enum the value would have no name to look up, so this has to hold
    // before valueToKey is called.
    ASSERT_TRUE(fieldType.isEnumType());
    EXPECT_STREQ(fieldType.enumerator().valueToKey(ftLargeint), "ftLargeint");

    TMapItem item;
    // Writes by property and not by setter, then reads back through the getter to show that both
    // reach the same value.
    ASSERT_TRUE(fieldType.write(&item, QVariant::fromValue(ftDateTime)));
    EXPECT_EQ(item.FieldType(), ftDateTime);
    EXPECT_EQ(TMapCollection().ItemClass(), &TMapItem::staticMetaObject);
    EXPECT_STREQ(QMetaEnum::fromType<TOutputDateFormat>().valueToKey(dof9), "dof9");
}

#include "test_mapitems.moc"
