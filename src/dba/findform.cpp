/*
 * Searches the stored SQL of a database's objects and shows the hits in an explorer tree. A search
 * first gathers object names with one query over the schema tables, hands them to the tree as a
 * filter, then rebuilds the tree from a new database node. The ticked kinds act twice, in the
 * query and again as hidden states of the node. The tree borrows the connection, so the window
 * listens for databases closing and drops its nodes before their connection goes.
 */
#include "dba/findform.h"

#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "db/dbnode.h"
#include "dba/dblistframe.h"
#include "dba/explorerframe.h"
#include "lib/exception.h"
#include "lib/messages.h"
#include "ui/forms.h"
#include "ui/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

// Turns null by itself when that window is destroyed. It does not fall back to an older find
// window that is still open.
QPointer<TFormFindDb> TFormFindDb::fNewest;

namespace {

// The text without leading and trailing blanks and control characters.
QString TrimmedText(const QString& text) {
    // Code units up to 32 are cut, so a no-break space counts as text. For "  a b" plus a line
    // feed, begin stops at 2 and end at 5, which leaves "a b"; for blanks alone the two meet and
    // the result is empty.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

TFormFindDb::TFormFindDb(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormFindDb"));
    setWindowTitle(TrNoop("Find in Database"));
    QFont tahoma = font();
    tahoma.setFamily(QStringLiteral("Tahoma"));
    tahoma.setPointSize(9);
    setFont(tahoma);

    fDbList = new TDbListFrame(this);
    fDbList->setObjectName(QStringLiteral("DbListFrame"));
    auto* searchLabel = new QLabel(TrNoop("Search for"), this);
    fSearch = new QLineEdit(this);
    fSearch->setObjectName(QStringLiteral("edtSearch"));
    searchLabel->setBuddy(fSearch);
    fActSearch = new QAction(TrNoop("Search"), this);
    fActSearch->setObjectName(QStringLiteral("actSearch"));
    fSearchButton = new QPushButton(fActSearch->text(), this);
    fSearchButton->setObjectName(QStringLiteral("btnSearch"));
    // A push button does not follow an action by itself, so each change of the action copies its
    // enabled state and text across.
    connect(fActSearch, &QAction::changed, fSearchButton, [this] {
        fSearchButton->setEnabled(fActSearch->isEnabled());
        fSearchButton->setText(fActSearch->text());
    });
    connect(fSearchButton, &QPushButton::clicked, fActSearch, &QAction::trigger);
    connect(fActSearch, &QAction::triggered, this, [this] {
        if (CanSearch()) actSearchExecute();
    });
    connect(fSearch, &QLineEdit::returnPressed, fActSearch, &QAction::trigger);

    auto* kinds = new QGroupBox(TrNoop("Objects to Search"), this);
    auto* kindsLayout = new QHBoxLayout(kinds);
    auto check = [&](const char* name, const char* text) {
        auto* box = new QCheckBox(TrNoop(text), kinds);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        kindsLayout->addWidget(box);
        // Connected after setChecked(true) on purpose: UpdateActions() reads all four boxes, and
        // the later ones are still null while the first are being made.
        connect(box, &QCheckBox::toggled, this, &TFormFindDb::UpdateActions);
        return box;
    };
    fTables = check("chkTables", TrNoop("Tables"));
    fViews = check("chkViews", TrNoop("Views"));
    fTriggers = check("chkTriggers", TrNoop("Triggers"));
    fIndexes = check("chkIndexes", TrNoop("Indices"));
    kindsLayout->addStretch(1);
    connect(fSearch, &QLineEdit::textChanged, this, &TFormFindDb::UpdateActions);

    fExplorer = new TExplorerFrame(this);
    fExplorer->setObjectName(QStringLiteral("FindExplorer"));
    fExplorer->SetIsExplorer(true);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(fSearch, 1);
    searchRow->addWidget(fSearchButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fDbList);
    layout->addLayout(searchRow);
    layout->addWidget(kinds);
    layout->addWidget(fExplorer, 1);
    resize(658, 415);

    TranslateComponent(this);
    fDbList->RefreshDatabaseList();
    AddNotifyListener(this);
    // The search text is still empty here, so the action starts disabled even though every kind is
    // ticked.
    UpdateActions();
    fNewest = this;
}

TFormFindDb::~TFormFindDb() {
    RemoveNotifyListener(this);
}

TFormFindDb* TFormFindDb::Newest() {
    return fNewest;
}

TBkSqlite3DB* TFormFindDb::Database() const {
    return fDbList->SelectedDb();
}

// Trimming serves only this test; the query uses the text as typed.
bool TFormFindDb::CanSearch() const {
    const bool anyKind =
        fTables->isChecked() || fViews->isChecked() || fTriggers->isChecked() || fIndexes->isChecked();
    return anyKind && !TrimmedText(fSearch->text()).isEmpty();
}

void TFormFindDb::UpdateActions() {
    fActSearch->setEnabled(CanSearch());
}

void TFormFindDb::actSearchExecute() {
    try {
        TBkSqlite3DB* db = Database();
        if (!db || !db->Connected()) throw Exception(Tr("Database is not connected!"));
        QStringList kinds;
        if (fTables->isChecked()) kinds << QStringLiteral("'table'");
        if (fViews->isChecked()) kinds << QStringLiteral("'view'");
        if (fTriggers->isChecked()) kinds << QStringLiteral("'trigger'");
        if (fIndexes->isChecked()) kinds << QStringLiteral("'index'");
        QStringList schemas;
        db->GetDatabaseList(schemas);
        // One SELECT per database; the schema name is a quoted identifier and
        // the pattern a bound value. Each row names the object itself and the
        // table it belongs to, so that a trigger or index found by its own
        // text shows too.
        QStringList selects;
        for (const QString& schema : schemas) {
            // The temporary schema keeps its objects in a table of its own name, while the others
            // are reached through their quoted schema name.
            const QString master = TBkSqlite3DB::IsTempObj(schema)
                                       ? QStringLiteral("sqlite_temp_master")
                                       : QuoteIdentifier(schema) + QStringLiteral(".sqlite_master");
            // Both values go in through one arg() call, which replaces in a single pass, so a
            // schema name containing "%2" is not taken for a placeholder. The kinds are fixed
            // literals from above. Objects without stored SQL, such as automatic indexes, have
            // null there and never match.
            selects << QStringLiteral("select tbl_name as obj_name, name from %1 where sql like :pattern and "
                                      "type in (%2)")
                           .arg(master, kinds.join(u','));
        }
        TASQLite3Query query;
        query.SetConnection(db);
        // A plain union also drops rows that repeat across the databases.
        query.SetSQL(selects.join(QStringLiteral(" union ")));
        query.Params()
            .ParamByName(QStringLiteral("pattern"))
            .SetValue(TValue(QLatin1Char('%') + fSearch->text() + QLatin1Char('%')));
        query.Open();
        QStringList names;
        for (; !query.Eof(); query.Next())
            for (int column = 0; column < 2; ++column) {
                // Names are gathered in upper case and once each. A trigger trg on table Orders
                // adds ORDERS and TRG; a table, whose two columns are equal, adds one name. No
                // schema is recorded with them.
                const QString name = query.Fields(column)->AsString().toUpper();
                if (!names.contains(name)) names << name;
            }
        query.Close();
        fExplorer->SetFilterObjects(names);
        RefreshSchema();
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}

void TFormFindDb::RefreshSchema() {
    TBkSqlite3DB* db = Database();
    // Clearing comes before the connection check, so a closed database leaves an empty tree rather
    // than old results.
    fExplorer->Tree()->Clear();
    if (!db || !db->Connected()) return;
    // Collations are hidden in every search, as no check box stands for them.
    TNodeStates hidden{nsCollation};
    if (!fTables->isChecked()) hidden.Include(nsTable);
    if (!fViews->isChecked()) hidden.Include(nsView);
    if (!fTriggers->isChecked()) hidden.Include(nsTrigger);
    if (!fIndexes->isChecked()) hidden.Include(nsIndex);
    auto node = std::make_unique<TDBNode>();
    node->SetNodeDatabase(db);
    // The node only borrows the connection; freeing it when the tree is cleared must leave the
    // database open.
    node->SetCloseDbOnFree(false);
    node->SetDBAlias(fDbList->DBAlias());
    node->SetHideStates(hidden);
    // The plain pointer is taken before the move, since the tree owns the node afterwards. The
    // children are loaded once the node is in the tree.
    TDBNode* raw = node.get();
    fExplorer->AddNode(std::move(node), nullptr);
    raw->RefreshChildren();
    // Filter and hidden states are set first, then ApplyVisibility() puts them into effect, and
    // only then is the tree expanded.
    fExplorer->SetFilterByObjects(true);
    fExplorer->SetHideStates({nsSystem});
    fExplorer->Core().ApplyVisibility();
    fExplorer->Tree()->FullExpand();
}

void TFormFindDb::OnCloseDB(TASQLite3DB* database) {
    if (database && database == Database()) {
        // The tree borrows the connection: it goes before the connection does.
        fExplorer->Tree()->Clear();
        // Closing waits for the event loop, so the window does not go away inside the notification
        // that is calling it. With this as context the call is dropped if the window is already
        // gone.
        QTimer::singleShot(0, this, [this] { CloseForm(this); });
        return;
    }
    fDbList->RefreshDatabaseList();
}

void TFormFindDb::OnOpenDb(TASQLite3DB*) {
    fDbList->RefreshDatabaseList();
}

void TFormFindDb::OnEditDb(TASQLite3DB*) {
    fDbList->RefreshDatabaseList();
}

// Changes of the configuration have no effect on this window.
void TFormFindDb::RefreshConfig(TConfigurationChangeType) {}

TFormFindDb* ShowFindDbForm() {
    return ShowFormModeless<TFormFindDb>();
}
