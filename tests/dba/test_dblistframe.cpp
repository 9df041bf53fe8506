// The database box over the program's registry: only open databases are
// listed, in the registry's order, with their current alias; the selection
// survives a refresh, a preset database that is not open keeps being
// reported, and a pick by the user is announced.
#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"
#include "dba/dblistframe.h"
#include "listednode.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

QStringList Entries(const TDbListFrame& frame) {
    QStringList texts;
    for (int i = 0; i < frame.jcbDatabase()->count(); ++i)
        texts << frame.jcbDatabase()->itemText(i);
    return texts;
}

} // namespace

class TestDbListFrame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsOpenDatabasesInRegistryOrder();
    void keepsSelectionAcrossRefresh();
    void presetDatabaseThatIsNotOpen();
    void emptyListSelectsNothing();
    void userPickIsAnnounced();
    void destroyedConnectionIsForgotten();

private:
    // The returned pointer is borrowed: fDbs owns the connection, so it is good until that vector
    // is cleared.
    TBkSqlite3DB* AddDb(const QString& alias, bool open);

    std::unique_ptr<QTemporaryDir> fDir;
    std::vector<std::unique_ptr<TBkSqlite3DB>> fDbs;
    std::vector<std::unique_ptr<TListedNode>> fNodes;
};

void TestDbListFrame::init() {
    fDir = std::make_unique<QTemporaryDir>();
}

void TestDbListFrame::cleanup() {
    // Nodes go first because each was built around a raw pointer to a connection in fDbs. The
    // directory goes last, so its files are not removed while connections to them still exist.
    fNodes.clear();
    fDbs.clear();
    fDir.reset();
}

// Creates a connection to a file named after the alias in the temporary directory, and registers a
// node for it. The node is registered whether or not the database is open, which gives the tests
// closed entries that the box has to leave out.
TBkSqlite3DB* TestDbListFrame::AddDb(const QString& alias, bool open) {
    auto db = std::make_unique<TBkSqlite3DB>();
    db->SetDatabase(fDir->path() + QLatin1Char('/') + alias + QStringLiteral(".db"));
    if (open) db->SetConnected(true);
    fNodes.push_back(std::make_unique<TListedNode>(alias, db.get()));
    RegisterDbNode(fNodes.back().get());
    // Moving the unique_ptr leaves the connection at the same address, so the pointer already held
    // by the node stays valid.
    fDbs.push_back(std::move(db));
    return fDbs.back().get();
}

void TestDbListFrame::listsOpenDatabasesInRegistryOrder() {
    TBkSqlite3DB* shop = AddDb(QStringLiteral("Shop"), true);
    AddDb(QStringLiteral("Closed"), false);
    TBkSqlite3DB* music = AddDb(QStringLiteral("Music"), true);
    TDbListFrame frame;
    frame.show();
    QCOMPARE(frame.lblDatabase()->text(), QStringLiteral("Databases  "));
    frame.RefreshDatabaseList();
    QCOMPARE(Entries(frame), QStringList({QStringLiteral("Shop"), QStringLiteral("Music")}));
    // Nothing was selected beforehand, so the refresh settles on the first listed database.
    QCOMPARE(frame.SelectedDb(), shop);
    QCOMPARE(frame.DBAlias(), QStringLiteral("Shop"));
    // A renamed node shows its new alias after the next refresh.
    fNodes[2]->Alias = QStringLiteral("Songs");
    // fNodes also holds the closed database, so index 2 is Music although Music is only the second
    // entry in the box. The refresh must find it again by its connection, as its text has changed
    // from Music to Songs.
    frame.SetSelectedDb(music);
    frame.RefreshDatabaseList();
    QCOMPARE(frame.DBAlias(), QStringLiteral("Songs"));
}

void TestDbListFrame::keepsSelectionAcrossRefresh() {
    AddDb(QStringLiteral("A"), true);
    TBkSqlite3DB* b = AddDb(QStringLiteral("B"), true);
    TDbListFrame frame;
    frame.RefreshDatabaseList();
    frame.SetSelectedDb(b);
    QCOMPARE(frame.DBAlias(), QStringLiteral("B"));
    // C joins the registry after B was chosen, so the refresh grows the list from two entries to
    // three and must not fall back to A.
    TBkSqlite3DB* c = AddDb(QStringLiteral("C"), true);
    frame.RefreshDatabaseList();
    QCOMPARE(Entries(frame).size(), 3);
    QCOMPARE(frame.SelectedDb(), b);
    QCOMPARE(frame.DBAlias(), QStringLiteral("B"));
    // Closing the chosen database shows the first entry; the choice stays.
    b->SetConnected(false);
    frame.RefreshDatabaseList();
    QCOMPARE(Entries(frame), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    // From here the box and the selection differ: DBAlias follows the entry shown, while
    // SelectedDb still returns the closed connection.
    QCOMPARE(frame.DBAlias(), QStringLiteral("A"));
    QCOMPARE(frame.SelectedDb(), b);
    frame.SetSelectedDb(c);
    QCOMPARE(frame.DBAlias(), QStringLiteral("C"));
}

void TestDbListFrame::presetDatabaseThatIsNotOpen() {
    AddDb(QStringLiteral("Open"), true);
    TBkSqlite3DB* closed = AddDb(QStringLiteral("Closed"), false);
    TDbListFrame frame;
    // The selection is made before the list has been filled, and the later refresh finds no entry
    // for it. The box then shows Open, yet the preset connection is still what SelectedDb returns.
    frame.SetSelectedDb(closed);
    frame.RefreshDatabaseList();
    QCOMPARE(frame.DBAlias(), QStringLiteral("Open"));
    QCOMPARE(frame.SelectedDb(), closed);
}

void TestDbListFrame::emptyListSelectsNothing() {
    TBkSqlite3DB* closed = AddDb(QStringLiteral("Closed"), false);
    TDbListFrame frame;
    frame.RefreshDatabaseList();
    QCOMPARE(frame.jcbDatabase()->count(), 0);
    QCOMPARE(frame.SelectedDb(), nullptr);
    QCOMPARE(frame.DBAlias(), QString());
    frame.SetSelectedDb(closed);
    QCOMPARE(frame.SelectedDb(), closed);
    // With no entry to match, the box stays without a current item even though the frame accepts
    // the selection.
    QCOMPARE(frame.jcbDatabase()->currentIndex(), -1);
}

void TestDbListFrame::userPickIsAnnounced() {
    AddDb(QStringLiteral("A"), true);
    TBkSqlite3DB* b = AddDb(QStringLiteral("B"), true);
    TDbListFrame frame;
    // The spy is attached before the first refresh, so a signal from the initial default selection
    // would be counted too.
    QSignalSpy picked(&frame, &TDbListFrame::SelectedDbChanged);
    frame.RefreshDatabaseList();
    frame.SetSelectedDb(b);
    // Going back to A puts the box on its first row, so the Down key below has B to move to.
    frame.SetSelectedDb(fDbs[0].get());
    QCOMPARE(picked.count(), 0);
    frame.show();
    frame.jcbDatabase()->setFocus();
    QTest::keyClick(frame.jcbDatabase(), Qt::Key_Down);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(frame.SelectedDb(), b);
    QCOMPARE(picked.at(0).at(0).value<TBkSqlite3DB*>(), b);
}

void TestDbListFrame::destroyedConnectionIsForgotten() {
    TBkSqlite3DB* a = AddDb(QStringLiteral("A"), true);
    TDbListFrame frame;
    frame.RefreshDatabaseList();
    QCOMPARE(frame.SelectedDb(), a);
    // The frame is still alive while its selected connection is destroyed. SelectedDb must give
    // null at once, before a refresh has had a chance to rebuild the list.
    fNodes.clear();
    fDbs.clear();
    QCOMPARE(frame.SelectedDb(), nullptr);
    frame.RefreshDatabaseList();
    QCOMPARE(frame.jcbDatabase()->count(), 0);
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_MAIN(TestDbListFrame)
#include "test_dblistframe.moc"
