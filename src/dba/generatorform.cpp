/*
 * Fills a table with generated rows through a three-page wizard: choose columns and generators,
 * set the row count, run. SetTable makes one node and one tree item per column in the same order,
 * so an item's index also finds its node and settings. Ticking an item enters its settings in
 * fSettingMap, and Generate reads the columns to insert from there. The nodes own the settings
 * while the map and the settings frame hold plain pointers, so those two must let go before the
 * nodes are destroyed. fFilling keeps the form's own tree changes from being taken for user input.
 */
#include "dba/generatorform.h"

#include "components/bksqlite3db.h"
#include "components/dataset.h"
#include "datagen/datagensettings.h"
#include "db/attachednodes.h"
#include "db/rowinserter.h"
#include "dba/gensettingsframe.h"
#include "editor/sqleditorframe.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/forms.h"
#include "ui/translate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Rows between two moves of the progress bar.
constexpr int kProgressStep = 64;

QString MessageOf(const std::exception& e) {
    // The program's own exceptions carry a QString, which is used directly; what() of any other is
    // read in the local 8-bit encoding.
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TFormGenerator::TFormGenerator(QWidget* parent) : TWizardForm(parent), fEngine(ClockSeededEngine()) {
    InstallDataGenSettingsFactory();
    setObjectName(QStringLiteral("FormGenerator"));
    setWindowTitle(TrNoop("Test Data Generator"));
    SetHelpContext(230);
    BuildPages();
    resize(760, 540);
    TranslateComponent(this);
}

TFormGenerator::~TFormGenerator() {
    // The nodes are members and are destroyed before the child widgets, so the frame would
    // otherwise be left with a pointer to freed settings.
    fFrame->SetSettings(nullptr);
}

void TFormGenerator::BuildPages() {
    // ---- the columns and their generators -----------------------------------------------
    auto* dataPage = new TWizardPage;
    auto* splitter = new QSplitter(dataPage);
    fTree = new QTreeWidget(splitter);
    fTree->setObjectName(QStringLiteral("FrameTable"));
    fTree->setColumnCount(2);
    fTree->setHeaderLabels({TrNoop("Name"), TrNoop("Generator")});
    fTree->setRootIsDecorated(false);
    fFrame = new TFrameGenSettings(splitter);
    splitter->setStretchFactor(1, 1);
    auto* dataLayout = new QVBoxLayout(dataPage);
    dataLayout->addWidget(splitter);
    connect(fTree, &QTreeWidget::currentItemChanged, this, [this] { NodeSelected(); });
    connect(fTree, &QTreeWidget::itemChanged, this, &TFormGenerator::NodeChanged);
    connect(fFrame, &TFrameGenSettings::generatorChanged, this, [this] {
        if (QTreeWidgetItem* item = fTree->currentItem()) {
            const int index = fTree->indexOfTopLevelItem(item);
            // Changing the caption emits itemChanged, which NodeChanged has to ignore here.
            fFilling = true;
            item->setText(1, fNodes[index]->GetCaption(1));
            fFilling = false;
        }
    });
    // At least one ticked column is needed, since the INSERT is built from the ticked ones.
    dataPage->SetCompleteRule([this] { return !fSettingMap.empty(); });
    fDataId = AddPage(dataPage, TrNoop("Data Settings"),
                      {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- how many rows -------------------------------------------------------------------
    auto* settingsPage = new TWizardPage;
    fCount = new QSpinBox(settingsPage);
    fCount->setObjectName(QStringLiteral("edtRecordCnt"));
    // The lower limit of 1 means the run's loop goes round at least once.
    fCount->setRange(1, 100000);
    fCount->setSingleStep(100);
    fCount->setValue(1000);
    fTransaction = new QCheckBox(TrNoop("Use Transaction (Faster)"), settingsPage);
    fTransaction->setObjectName(QStringLiteral("chkTransaction"));
    fTransaction->setChecked(true);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(TrNoop("Insert Data Count"), settingsPage));
    countRow->addWidget(fCount);
    countRow->addStretch();
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    settingsLayout->addLayout(countRow);
    settingsLayout->addWidget(fTransaction);
    settingsLayout->addStretch();
    fSettingsId =
        AddPage(settingsPage, TrNoop("Settings"),
                {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the run ---------------------------------------------------------------------------
    auto* genPage = new TWizardPage;
    genPage->SetWorkPage(true);
    fGenLabel = new QLabel(TrNoop("Generate Data..."), genPage);
    fProgress = new QProgressBar(genPage);
    fProgress->setObjectName(QStringLiteral("ProgressBar"));
    fLog = new QListWidget(genPage);
    fLog->setObjectName(QStringLiteral("lstLog"));
    auto* genLayout = new QVBoxLayout(genPage);
    genLayout->addWidget(fGenLabel);
    genLayout->addWidget(fProgress);
    genLayout->addWidget(fLog);
    fGenId = AddPage(genPage, TrNoop("Generate Data"),
                     {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});
}

bool TFormGenerator::ShowDataGenerator(TDataSource* dataSource, const QString& databaseName,
                                       const QString& tableName) {
    if (!dataSource || !dataSource->DataSet()) throw Exception(QStringLiteral("Assertion failure"));
    TFormGenerator form(ApplicationMainWindow());
    form.SetTable(dataSource->DataSet(), databaseName, tableName);
    return form.exec() == QDialog::Accepted;
}

void TFormGenerator::SetEngine(std::shared_ptr<std::mt19937_64> engine) {
    fEngine = std::move(engine);
    // Reaches the columns already loaded; those loaded later get fEngine in SetTable. All of them
    // draw from one shared sequence, so the order of the draws decides which value a column gets.
    for (const auto& node : fNodes)
        if (auto* settings = dynamic_cast<TDataGenSettings*>(node->GenSettings()))
            settings->SetEngine(fEngine);
}

void TFormGenerator::SetTable(TSQLite3CustomDataset* table, const QString& databaseName,
                              const QString& tableName) {
    fTable = table;
    // Without a connection of this type fDatabase stays null: the tree remains empty and Generate
    // returns at once.
    fDatabase = table ? dynamic_cast<TBkSqlite3DB*>(table->Connection()) : nullptr;
    fDatabaseName = databaseName;
    fTableName = tableName;
    // The order matters: the frame and the map drop their pointers first, then the tree goes, and
    // the nodes that own the settings go last.
    fFrame->SetSettings(nullptr);
    fSettingMap.clear();
    fTree->clear();
    fNodes.clear();
    if (!fDatabase) return;
    fFrame->FrameSql()->SetDatabase(fDatabase);
    QStringList keys, fields;
    fDatabase->GetPrimaryKeys(databaseName, tableName, keys);
    fDatabase->GetFieldNames(databaseName, tableName, fields);
    if (fields.isEmpty()) throw Exception(QStringLiteral("Assertion failure"));
    // Check states and fonts set in the loop emit itemChanged, and the item's node is not yet in
    // fNodes at that moment.
    fFilling = true;
    for (const QString& line : fields) {
        auto node = std::make_unique<TTableFieldNode>();
        // Takes the part before the first equals sign: "id=INTEGER" gives "id", and a line without
        // the sign is used whole.
        node->SetFieldName(line.section(u'=', 0, 0));
        node->SetIsPK(keys.contains(node->FieldName(), Qt::CaseInsensitive));
        node->SetNodeDatabase(fDatabase);
        node->GenSettings()->SetDB(fDatabase);
        if (auto* settings = dynamic_cast<TDataGenSettings*>(node->GenSettings()))
            settings->SetEngine(fEngine);
        auto* item = new QTreeWidgetItem(fTree, {node->GetCaption(0), node->GetCaption(1)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        if (node->IsPK()) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
        }
        fNodes.push_back(std::move(node));
    }
    fFilling = false;
    // Done after the loop, when every node is in place, so that NodeSelected can find the first
    // column's settings and show them.
    fTree->setCurrentItem(fTree->topLevelItem(0));
    fTree->setFocus();
}

TDataGenSettings* TFormGenerator::Settings(int column) const {
    // An index of -1, which the tree returns for no item, ends here as null.
    if (column < 0 || column >= static_cast<int>(fNodes.size())) return nullptr;
    return dynamic_cast<TDataGenSettings*>(fNodes[column]->GenSettings());
}

void TFormGenerator::NodeSelected() {
    // With no current item the settings are null, and the frame is emptied.
    TDataGenSettings* settings = Settings(fTree->indexOfTopLevelItem(fTree->currentItem()));
    if (settings) settings->SetDB(fDatabase);
    fFrame->SetSettings(settings);
}

void TFormGenerator::NodeChanged(QTreeWidgetItem* item, int column) {
    // Only the tick in column 0 matters; a new generator caption arrives as column 1.
    if (fFilling || column != 0) return;
    const int index = fTree->indexOfTopLevelItem(item);
    TDataGenSettings* settings = Settings(index);
    if (!settings) return;
    if (item->checkState(0) != Qt::Checked) {
        // Erasing a column that was never entered does nothing.
        fSettingMap.erase(index);
        return;
    }
    if (settings->GeneratorType() == gtNone) {
        // A column without a generator cannot be ticked. The tick is taken back under fFilling, so
        // that this change does not call the method's logic again, and the map stays as it was.
        fFilling = true;
        item->setCheckState(0, Qt::Unchecked);
        fFilling = false;
        MsgError(Tr("Please specify the generator type!"));
        return;
    }
    // The map sorts by column index, so ticking column 3 and then column 1 still inserts them in
    // the order 1, 3.
    fSettingMap[index] = settings;
}

void TFormGenerator::Execute(int id) {
    if (id != fGenId) return;
    Generate();
}

void TFormGenerator::Generate() {
    fLog->clear();
    // Leaves an empty log and writes nothing when no column is ticked.
    if (!fDatabase || fSettingMap.empty()) return;
    const int count = fCount->value();
    fProgress->setRange(0, count);
    fProgress->setValue(0);
    QStringList columns;
    std::vector<TDataGenSettings*> settings;
    // Both lists grow in step, so position i is the same column in each and also the parameter
    // number for Bind. With columns 0 and 2 ticked, column 2 becomes parameter 1.
    for (const auto& [index, columnSettings] : fSettingMap) {
        columns << fNodes[index]->FieldName();
        settings.push_back(columnSettings);
    }
    TRowInserter rows(*fDatabase, fDatabaseName, fTableName, columns);
    const bool transaction = fTransaction->isChecked();
    // Rows written row by row into a transaction that was open before the
    // run go with it when the engine rolls it back.
    const bool openBefore = fDatabase->AutoCommit() == 0;
    // Autocommit had to be read before this call, which turns it off itself and would make
    // openBefore true in every such run.
    if (transaction) fDatabase->StartTransaction();
    // Without the run's transaction each row goes in under a savepoint of its
    // own, which commits it as the row's own statement would; it also shows
    // when the engine ended the transaction by itself (a conflict clause or a
    // RAISE of ROLLBACK): the run stops there.
    const QString savepoint = QStringLiteral("generated_row");
    // Stays empty when the run reaches its end or the user stops it; a text here is raised as an
    // exception after the loop.
    QString stoppedAt;
    for (int n = 1; n <= count; ++n) {
        // Tells the handler below whether this row has a savepoint to undo.
        bool inSavepoint = false;
        try {
            for (int i = 0; i < static_cast<int>(settings.size()); ++i)
                rows.Bind(i, settings[i]->Generator().NextValue());
            if (!transaction) {
                // Opened after the values are bound, so a generator that fails leaves no savepoint
                // behind.
                fDatabase->SQLite3_ExecSQL(QStringLiteral("SAVEPOINT ") + savepoint);
                inSavepoint = true;
            }
            rows.Insert();
            // With no outer transaction this release commits the row. It can be refused too, and
            // since inSavepoint is still set the handler then undoes the row.
            if (inSavepoint) fDatabase->SQLite3_ExecSQL(QStringLiteral("RELEASE ") + savepoint);
        } catch (const std::exception& e) {
            // Fetched first, before the handler makes further calls to the engine.
            const QString message = MessageOf(e);
            fLog->addItem(message);
            // Inside a transaction or savepoint autocommit is off, so finding it on means the
            // engine has ended them. When neither was open, as after a failed generator,
            // autocommit may simply be on and proves nothing.
            const bool ended = (transaction || inSavepoint) && fDatabase->AutoCommit() != 0;
            if (ended) {
                // Suppose row 5 is refused this way. Under the run's transaction rows 1 to 4 are
                // lost with it; under one opened earlier they are lost along with that
                // transaction's previous changes; with neither, each was committed by its own
                // release and stays.
                if (transaction)
                    stoppedAt = Tr("The engine refused row %1 and rolled back the transaction: "
                                   "no row of this run was kept.\n%2")
                                    .arg(n)
                                    .arg(message);
                else if (openBefore)
                    // The rollback took the changes made in that transaction
                    // before the run with it.
                    stoppedAt = Tr("The engine refused row %1 and rolled back the transaction that was "
                                   "open before the run: no row of this run was kept, and the changes "
                                   "made in that transaction before the run, not yet committed, are gone "
                                   "too.\n%2")
                                    .arg(n)
                                    .arg(message);
                else
                    stoppedAt = Tr("The engine refused row %1 and rolled back its transaction: the "
                                   "run stopped there and kept the rows before it.\n%2")
                                    .arg(n)
                                    .arg(message);
                break;
            }
            if (inSavepoint) {
                // The row is refused, as its own statement would have been.
                fDatabase->SQLite3_ExecSQL(QStringLiteral("ROLLBACK TO ") + savepoint);
                // ROLLBACK TO undoes the row but leaves the savepoint open, so it has to be
                // released as well, or the next row would nest inside it.
                fDatabase->SQLite3_ExecSQL(QStringLiteral("RELEASE ") + savepoint);
            }
        }
        // A run of 1000 rows moves the bar at 64, 128 and so on up to 960, and the last row takes
        // it to 1000.
        if (n % kProgressStep == 0 || n == count) fProgress->setValue(n);
        // Handling pending events keeps the window alive and lets a click on Cancel arrive during
        // the loop.
        if (ProcessPending()) {
            // Yes ends the loop but not the work done: the rows inserted so far are still
            // committed below. No clears the request, so the next row does not ask again.
            if (MsgWarningYesNo(Tr("Are you sure to stop process?"))) break;
            SetCancelled(false);
        }
    }
    SetCancelled(false);
    if (!stoppedAt.isEmpty()) {
        // Nothing is left to commit: the engine has ended the transaction.
        fDatabase->RollBackIfActive();
        // fTable is a guarded pointer and becomes null if the dataset is destroyed, so it is
        // tested before each use.
        if (fTable) fTable->Refresh();
        throw Exception(stoppedAt);
    }
    // Reached after a full run and after a stop by the user alike. Rows refused on the way are in
    // the log and do not prevent the commit.
    if (transaction) {
        try {
            fDatabase->Commit();
        } catch (const Exception&) {
            // A commit the engine refused (a deferred key, a busy file) leaves
            // the transaction open: nothing of the run stays.
            fDatabase->RollBackIfActive();
            if (fTable) fTable->Refresh();
            throw;
        }
    }
    if (fTable) fTable->Refresh();
}
