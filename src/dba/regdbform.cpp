/*
 * Builds the database dialog in code and runs it for four uses: register, create, properties and
 * in-memory. Prepare shapes the form for one use, the first show event then runs FormShow for the
 * starting values, and OK goes through actOkExecute, which closes the dialog only when the work
 * succeeded. The controls themselves hold the state: the getters read them, and
 * ApplyDatabaseSettings compares them with the connection in fDatabase, which is either the
 * caller's open database or the one CreateDatabase is making. UpdateActions derives the enabled
 * states from the same controls and runs from signals as well as from a timer.
 */
#include "dba/regdbform.h"

#include "lib/configuration.h"
#include "lib/exception.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/helppages.h"
#include "ui/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>

namespace {

// The captions, indexed by the dialog type.
const char* const kCaptions[] = {TrNoop("Register Database"), TrNoop("Create Database"),
                                 TrNoop("Database Information"), TrNoop("Create Memory Database")};

// In milliseconds, so the enabled states are refreshed about five times a second even when no
// signal announced a change.
constexpr int kUpdateInterval = 200;

// The wide range has to be set before a value is: a QSpinBox starts with 0 to 99 and would
// silently clamp a later setValue(2000) to 99.
QSpinBox* NewNumberEdit(const char* name, QWidget* parent, bool buttons = false) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setRange(INT_MIN, INT_MAX);
    if (!buttons) edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return edit;
}

// addItems selects the first entry of an empty list, so the index is put back to -1. The getters
// rely on that state to tell "nothing chosen" from entry 0.
QComboBox* NewList(const char* name, const QStringList& items, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    list->setCurrentIndex(-1);
    return list;
}

// The files a database leaves beside it.
void RemoveDatabaseFiles(const QString& path) {
    // QFile::remove just returns false for a file that is not there, so the side files need no
    // check beforehand.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

// BuildControls comes first because the translation and UpdateActions both need the finished
// controls; UpdateActions dereferences them without a null check. The last call sets the enabled
// states at once instead of waiting for the first timer tick.
TEdtDbForm::TEdtDbForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EdtDbForm"));
    setWindowTitle(TrNoop("Register Database"));
    BuildControls();
    TranslateComponent(this);
    fUpdateTimer = new QTimer(this);
    fUpdateTimer->setInterval(kUpdateInterval);
    connect(fUpdateTimer, &QTimer::timeout, this, &TEdtDbForm::UpdateActions);
    fUpdateTimer->start();
    UpdateActions();
}

TEdtDbForm::~TEdtDbForm() = default;

// Searches the whole child tree by object name, so boxes on a tab page are found too. An unknown
// name gives nullptr, and the name must match the one set in BuildControls letter for letter.
QCheckBox* TEdtDbForm::CheckBox(const char* name) const {
    return findChild<QCheckBox*>(QString::fromLatin1(name));
}

// Runs once, from the constructor. The text and list signals are connected near the end, after the
// widgets and the two actions exist, because their slots touch controls from several parts of the
// form.
void TEdtDbForm::BuildControls() {
    resize(592, 523);

    // The file and the alias.
    fDB = new TFileNameEdit(this);
    fDB->setObjectName(QStringLiteral("edtDB"));
    fDB->SetFilter(TrNoop("SQLite Database (*.db *.sqlite *.sqlite3 *.db3);;All Files (*)"));
    fAlias = new QLineEdit(this);
    fAlias->setObjectName(QStringLiteral("jeAlias"));
    auto* top = new QFormLayout;
    auto* dbLabel = new QLabel(TrNoop("Database"), this);
    dbLabel->setBuddy(fDB->Edit());
    auto* aliasLabel = new QLabel(TrNoop("Database Alias"), this);
    aliasLabel->setBuddy(fAlias);
    top->addRow(dbLabel, fDB);
    top->addRow(aliasLabel, fAlias);
    // A file chosen in the dialog or typed names the alias while there is
    // none yet or the alias is still the one a file name gave; an alias the
    // person wrote stays.
    auto followFile = [this](const QString& file) {
        // While "sales.db" is typed the alias grows with it: after "sa" both the alias and
        // fFileAlias are "sa", so the next key still matches and gives "sal". Once the user writes
        // "Shop" the two differ and this returns early. Clearing the alias starts the following
        // again.
        if (!DBAlias().isEmpty() && fAlias->text() != fFileAlias) return;
        // completeBaseName cuts only the last suffix: "/data/shop.2.db" gives "shop.2".
        fFileAlias = QFileInfo(file.trimmed()).completeBaseName();
        SetDBAlias(fFileAlias);
    };
    connect(fDB, &TFileNameEdit::fileChosen, this, followFile);
    // textEdited, unlike textChanged, is silent when code sets the text of the line edit, so only
    // typing arrives by this connection.
    connect(fDB->Edit(), &QLineEdit::textEdited, this, followFile);

    fPages = new QTabWidget(this);
    fPages->setObjectName(QStringLiteral("pgcOptions"));

    // Page "Database Options".
    fDatabasePage = new QWidget(fPages);
    fDatabasePage->setObjectName(QStringLiteral("jspDatabase"));
    // The toggled signal is connected after setChecked on purpose: UpdateActions uses fActOk and
    // other controls that do not exist yet at this point, and a box that starts checked would
    // otherwise call it too early.
    const auto check = [this](const char* name, const char* caption, bool on) {
        auto* box = new QCheckBox(caption, fDatabasePage);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        connect(box, &QCheckBox::toggled, this, &TEdtDbForm::UpdateActions);
        return box;
    };
    fVacuum = check("chkVacuum", TrNoop("Auto vacuum   "), false);
    fIncre = check("chkIncre", TrNoop("Incremental vacuum   "), false);
    fChgCount = check("chkChgCount", TrNoop("Count changes"), false);
    fCallback = check("chkCallback", TrNoop("Empty result callbacks"), false);
    fFullColName = check("chkFullColName", TrNoop("Full column names"), false);
    fLegacy = check("chkLegacy", TrNoop("Legacy File Format"), true);
    fCaseLike = check("chkCaseLike", TrNoop("Casesensitive like"), false);
    fRecursiveTrigger = check("chkRecursiveTrigger", TrNoop("Recursive triggers"), false);
    fForeignKey = check("chkForeignKey", TrNoop("Foreign Key Constraint"), true);
    fSecureDel = check("chkSecureDel", TrNoop("Secure Delete"), false);
    fAutoIndex = check("chkAudoIndex", TrNoop("Automatic Index"), true);
    auto* switches = new QVBoxLayout;
    for (QCheckBox* box : {fVacuum, fIncre, fChgCount, fCallback, fFullColName, fLegacy, fCaseLike,
                           fRecursiveTrigger, fForeignKey, fSecureDel, fAutoIndex})
        switches->addWidget(box);
    switches->addStretch(1);

    fCacheSize = NewNumberEdit("jveCacheSize", fDatabasePage);
    fCacheSize->setValue(2000);
    fPageSize = NewNumberEdit("jsePageSize", fDatabasePage, true);
    fPageSize->setValue(1024);
    fMaxPageCount = NewNumberEdit("edtMaxPageCount", fDatabasePage, true);
    fMaxPageCount->setValue(1073741823);
    // The position carries the meaning: Encoding() turns entry i into the enum value i + 1, so
    // entries can't be reordered or inserted without changing the result.
    fEncoding = NewList("cbbEncoding", {"UTF-8", "UTF-16", "UTF-16le", "UTF-16be"}, fDatabasePage);
    // The list texts are what the engine is told: never translated.
    fEncoding->setProperty("noTranslate", true);
    // The index is cast directly to TSqliteTempStore, so the order of the entries must stay in
    // step with that enum. The same holds for the synchronous and locking lists below.
    fTempStore = NewList("cbbTempStore", {"DEFAULT", "FILE", "MEMORY"}, fDatabasePage);
    fTempStore->setProperty("noTranslate", true);
    fTempDir = new TFileNameEdit(fDatabasePage);
    fTempDir->setObjectName(QStringLiteral("jdeTempDir"));
    fTempDir->SetDialogKind(TFileNameEdit::dkFolder);
    fSync = NewList("cbbSync", {"FULL", "NORMAL", "OFF"}, fDatabasePage);
    fSync->setProperty("noTranslate", true);
    fLocking = NewList("cbLocking", {"NORMAL", "EXCLUSIVE"}, fDatabasePage);
    fLocking->setProperty("noTranslate", true);
    // This list is exchanged with the engine by text, not by index, so its order matters only
    // where FormShow selects entry 0, DELETE.
    fJournal =
        NewList("cbbJournalMode", {"DELETE", "TRUNCATE", "PERSIST", "MEMORY", "WAL", "OFF"}, fDatabasePage);
    fJournal->setProperty("noTranslate", true);
    fCheckpoint = NewNumberEdit("edtCheckpoint", fDatabasePage, true);
    fCheckpoint->setSingleStep(100);
    fCheckpoint->setValue(1000);
    auto* numbers = new QFormLayout;
    numbers->addRow(TrNoop("Default Cache Size"), fCacheSize);
    numbers->addRow(TrNoop("Page Size"), fPageSize);
    numbers->addRow(TrNoop("Max Page Count"), fMaxPageCount);
    numbers->addRow(TrNoop("Encoding"), fEncoding);
    numbers->addRow(TrNoop("Temp Store"), fTempStore);
    numbers->addRow(TrNoop("Temp Store Directory"), fTempDir);
    numbers->addRow(TrNoop("Synchronous"), fSync);
    numbers->addRow(TrNoop("Locking Mode"), fLocking);
    numbers->addRow(TrNoop("Journal Mode"), fJournal);
    numbers->addRow(TrNoop("AutoCheckpoint Frames"), fCheckpoint);

    fInfo = new QTreeWidget(fDatabasePage);
    fInfo->setObjectName(QStringLiteral("lvInfo"));
    fInfo->setHeaderLabels({TrNoop("Data"), TrNoop("Value")});
    fInfo->setRootIsDecorated(false);
    fInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    fInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fInfo->setColumnWidth(0, 240);
    fInfo->setColumnWidth(1, 240);
    fInfo->setMaximumHeight(90);
    // The rows are names and numbers of the engine.
    fInfo->setProperty("noTranslate", true);
    auto* infoLabel = new QLabel(TrNoop("Database Information"), fDatabasePage);

    auto* columns = new QHBoxLayout;
    columns->addLayout(switches);
    columns->addLayout(numbers, 1);
    auto* databaseLayout = new QVBoxLayout(fDatabasePage);
    databaseLayout->addLayout(columns);
    databaseLayout->addWidget(infoLabel);
    databaseLayout->addWidget(fInfo);
    fPages->addTab(fDatabasePage, TrNoop("Database Options"));

    // Page "Version Values".
    fVersionPage = new QWidget(fPages);
    fVersionPage->setObjectName(QStringLiteral("jspVersion"));
    fSchemaVer = NewNumberEdit("jveSchemaVer", fVersionPage);
    fSchemaVer->setValue(0);
    fUserVer = NewNumberEdit("jveUserVer", fVersionPage);
    fUserVer->setValue(0);
    auto* versionLayout = new QFormLayout(fVersionPage);
    versionLayout->addRow(TrNoop("Schema Version"), fSchemaVer);
    versionLayout->addRow(TrNoop("User Version"), fUserVer);
    fPages->addTab(fVersionPage, TrNoop("Version Values"));

    // Buttons.
    fActOk = new QAction(TrNoop("Ok"), this);
    fActOk->setObjectName(QStringLiteral("actOk"));
    fOk = new QPushButton(fActOk->text(), this);
    fOk->setObjectName(QStringLiteral("btnOK"));
    fOk->setDefault(true);
    connect(fActOk, &QAction::changed, fOk, [this] {
        fOk->setEnabled(fActOk->isEnabled());
        fOk->setText(fActOk->text());
    });
    connect(fOk, &QPushButton::clicked, fActOk, &QAction::trigger);
    connect(fActOk, &QAction::triggered, this, &TEdtDbForm::actOkExecute);
    fCancel = new QPushButton(TrNoop("Cancel"), this);
    fCancel->setObjectName(QStringLiteral("btnCancel"));
    // Buttons in a QDialog are auto-default and take over Enter when focused. Switching that off
    // leaves Enter with OK.
    fCancel->setAutoDefault(false);
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
    fHelp = new QPushButton(TrNoop("Help"), this);
    fHelp->setObjectName(QStringLiteral("btnHelp"));
    fHelp->setAutoDefault(false);
    // Stays hidden except in the two create uses, where FormShow brings it up.
    fHelp->setVisible(false);
    // Errors are handled inside the slot because an exception must not travel through Qt's signal
    // delivery and event loop.
    connect(fHelp, &QPushButton::clicked, this, [this] {
        try {
            ShowHelp();
        } catch (const Exception& e) {
            MsgError(e.Message());
        }
    });

    // No button or menu shows this action; it only stores whether the temp directory may be
    // edited.
    fActTempDir = new QAction(this);
    fActTempDir->setObjectName(QStringLiteral("actTempDir"));
    // The edit takes the action's state whenever that state changes.
    connect(fActTempDir, &QAction::enabledChanged, fTempDir, &QWidget::setEnabled);

    connect(fDB, &TFileNameEdit::textChanged, this, &TEdtDbForm::UpdateActions);
    connect(fAlias, &QLineEdit::textChanged, this, &TEdtDbForm::UpdateActions);
    connect(fTempStore, &QComboBox::currentIndexChanged, this, &TEdtDbForm::UpdateActions);
    connect(fJournal, &QComboBox::currentIndexChanged, this, &TEdtDbForm::cbbJournalModeChange);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fHelp);
    buttons->addStretch(1);
    buttons->addWidget(fOk);
    buttons->addWidget(fCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fPages, 1);
    layout->addLayout(buttons);
}

// ---- properties ------------------------------------------------------------------

QString TEdtDbForm::DatabaseName() const {
    return fDB->FileName().trimmed();
}

void TEdtDbForm::SetDatabaseName(const QString& value) {
    fDB->SetFileName(value);
}

QString TEdtDbForm::DBAlias() const {
    return fAlias->text().trimmed();
}

void TEdtDbForm::SetDBAlias(const QString& value) {
    fAlias->setText(value);
}

bool TEdtDbForm::AutoVacuum() const {
    return fVacuum->isChecked();
}

void TEdtDbForm::SetAutoVacuum(bool value) {
    fVacuum->setChecked(value);
}

bool TEdtDbForm::IncreVacuum() const {
    return fIncre->isChecked();
}

void TEdtDbForm::SetIncreVacuum(bool value) {
    fIncre->setChecked(value);
}

bool TEdtDbForm::CountChanges() const {
    return fChgCount->isChecked();
}

bool TEdtDbForm::EmptyResultCallbacks() const {
    return fCallback->isChecked();
}

bool TEdtDbForm::FullColNames() const {
    return fFullColName->isChecked();
}

bool TEdtDbForm::LegacyFileFormat() const {
    return fLegacy->isChecked();
}

bool TEdtDbForm::CaseSensitiveLike() const {
    return fCaseLike->isChecked();
}

bool TEdtDbForm::RecursiveTriggers() const {
    return fRecursiveTrigger->isChecked();
}

bool TEdtDbForm::ForeignKey() const {
    return fForeignKey->isChecked();
}

bool TEdtDbForm::SecureDelete() const {
    return fSecureDel->isChecked();
}

bool TEdtDbForm::AutoIndex() const {
    return fAutoIndex->isChecked();
}

int TEdtDbForm::DefaultCacheSize() const {
    return fCacheSize->value();
}

int TEdtDbForm::PageSize() const {
    return fPageSize->value();
}

int TEdtDbForm::MaxPageCount() const {
    return fMaxPageCount->value();
}

// No selection is answered before the cast, since -1 + 1 would otherwise pass as a value. Example:
// "UTF-16le" is entry 2 and yields the enum value 3.
TSqliteEncoding TEdtDbForm::Encoding() const {
    const int index = fEncoding->currentIndex();
    return index < 0 ? seAnsi : static_cast<TSqliteEncoding>(index + 1);
}

// The reverse of Encoding(): value 1 selects entry 0, and value 0 becomes index -1, which clears
// the selection.
void TEdtDbForm::SetEncoding(TSqliteEncoding value) {
    fEncoding->setCurrentIndex(static_cast<int>(value) - 1);
}

// An empty selection counts as the default, so callers get a valid enum value even before FormShow
// has filled the list. SyncFlag and LockingMode do the same with ssFull and slNormal.
TSqliteTempStore TEdtDbForm::TempStore() const {
    const int index = fTempStore->currentIndex();
    return index < 0 ? stsDefault : static_cast<TSqliteTempStore>(index);
}

QString TEdtDbForm::TempStoreDir() const {
    return fTempDir->FileName();
}

TSqliteSync TEdtDbForm::SyncFlag() const {
    const int index = fSync->currentIndex();
    return index < 0 ? ssFull : static_cast<TSqliteSync>(index);
}

TSqliteLocking TEdtDbForm::LockingMode() const {
    const int index = fLocking->currentIndex();
    return index < 0 ? slNormal : static_cast<TSqliteLocking>(index);
}

// Unlike the enum getters this passes -1 on, so a caller must check it before using it as an
// index.
int TEdtDbForm::JournalMode() const {
    return fJournal->currentIndex();
}

QString TEdtDbForm::JournalModeText() const {
    return fJournal->currentIndex() < 0 ? QString() : fJournal->currentText();
}

int TEdtDbForm::AutoCheckPointFrames() const {
    return fCheckpoint->value();
}

int TEdtDbForm::SchemaVersion() const {
    return fSchemaVer->value();
}

int TEdtDbForm::UserVersion() const {
    return fUserVer->value();
}

// Page size, default cache size, the synchronous flag and the two version numbers are not copied;
// from this dialog they go straight to the database through ApplyDatabaseSettings. The journal
// mode is handed over as text rather than as a list index.
void TEdtDbForm::GetValues(TEdtDbValues& v) const {
    v.DatabaseName = DatabaseName();
    v.DBAlias = DBAlias();
    v.CountChanges = CountChanges();
    v.EmptyResultCallbacks = EmptyResultCallbacks();
    v.FullColNames = FullColNames();
    v.LegacyFileFormat = LegacyFileFormat();
    v.AutoIndex = AutoIndex();
    v.ForeignKey = ForeignKey();
    v.SecureDelete = SecureDelete();
    v.RecursiveTriggers = RecursiveTriggers();
    v.CaseSensitiveLike = CaseSensitiveLike();
    v.TempStore = TempStore();
    v.TempStoreDir = TempStoreDir();
    v.Encoding = Encoding();
    v.LockingMode = LockingMode();
    v.AutoVacuum = AutoVacuum();
    v.IncreVacuum = IncreVacuum();
    v.MaxPageCount = MaxPageCount();
    v.AutoCheckPointFrames = AutoCheckPointFrames();
    v.JournalMode = JournalModeText();
}

// Constructing the item with the tree as parent both appends the row and gives the tree ownership
// of it.
void TEdtDbForm::AddDBInfo(const QString& data, int value) {
    auto* row = new QTreeWidgetItem(fInfo);
    row->setText(0, data);
    row->setText(1, QString::number(value));
}

// ---- showing -----------------------------------------------------------------------

int TEdtDbForm::ShowDialog(TSqliteDBDialogType dialogType, TBkSqlite3DB* database) {
    Prepare(dialogType, database);
    return exec();
}

// Must run before the dialog is shown, since it arms the one-time FormShow. The cases hide pages
// and set edits read-only but never undo that, so one form is meant for one preparation. A
// database passed in for sdtEdit is kept as a plain pointer and has to outlive the use of the
// dialog.
void TEdtDbForm::Prepare(TSqliteDBDialogType dialogType, TBkSqlite3DB* database) {
    fDialogType = dialogType;
    // The type is used directly as an index, so kCaptions must keep the order of the enum and grow
    // with it.
    setWindowTitle(Tr(kCaptions[dialogType]));
    fShowPending = true;
    switch (dialogType) {
    case sdtRegister:
        HideOptionPages();
        break;
    case sdtCreate:
        // Makes CreateDatabase refuse a file that is already there. A caller who wants otherwise
        // has to call SetMustNotExists after this point.
        fMustNotExists = true;
        fPages->setTabVisible(fPages->indexOf(fVersionPage), false);
        fDB->SetDialogKind(TFileNameEdit::dkSave);
        fDB->SetDefaultExt(QStringLiteral("db"));
        break;
    case sdtEdit:
        // Without an open connection there are no settings to read, so the dialog offers just the
        // file and the alias, as for registering.
        if (!database || !database->Connected()) {
            HideOptionPages();
        } else {
            fDB->SetReadOnly(true);
            fDatabase = database;
            LoadFromDatabase(*database);
        }
        break;
    case sdtCreateMem:
        SetDatabaseName(QStringLiteral(":memory:"));
        fDB->SetReadOnly(true);
        fPages->setTabVisible(fPages->indexOf(fVersionPage), false);
        break;
    }
    UpdateActions();
}

// Only the file and the alias: the dialog shrinks to them, leaving no empty
// band where the pages were.
void TEdtDbForm::HideOptionPages() {
    fPages->setVisible(false);
    // The layout has to be recalculated first; otherwise minimumSizeHint could still include the
    // height of the pages just hidden.
    layout()->activate();
    resize(width(), minimumSizeHint().height());
}

// fLoading is raised because setting the journal list fires cbbJournalModeChange. For a WAL
// database with 0 checkpoint frames, that slot would otherwise replace the loaded 0 with 1000, and
// OK would write a change the user never made.
void TEdtDbForm::LoadFromDatabase(TBkSqlite3DB& db) {
    fLoading = true;
    // SQLite keeps the user version as a signed 32-bit number, so narrowing it to int loses
    // nothing.
    fUserVer->setValue(static_cast<int>(db.GetUserVersion()));
    fSchemaVer->setValue(db.SchemaVersion());
    fCacheSize->setValue(db.DefaultCacheSize());
    fPageSize->setValue(db.PageSize());
    fMaxPageCount->setValue(db.MaxPageCount());
    fCheckpoint->setValue(db.AutoCheckpointFrames());
    fVacuum->setChecked(db.AutoVacuum());
    fIncre->setChecked(db.IncreVacuum());
    fChgCount->setChecked(db.CountChanges());
    fCallback->setChecked(db.EmptyResultCallbacks());
    fFullColName->setChecked(db.FullColumnNames());
    fLegacy->setChecked(db.LegacyFileFormat());
    fAutoIndex->setChecked(db.AutoIndex());
    fCaseLike->setChecked(db.CaseSensitiveLike());
    fRecursiveTrigger->setChecked(db.RecursiveTriggers());
    fForeignKey->setChecked(db.ForeignKey());
    fSecureDel->setChecked(db.SecureDelete());
    fSync->setCurrentIndex(static_cast<int>(db.SyncFlag()));
    fTempStore->setCurrentIndex(static_cast<int>(db.TempStoreFlag()));
    // MatchFixedString ignores case, so "wal" as the engine reports it finds the entry "WAL". A
    // mode that is not in the list gives -1 and leaves the list without a selection.
    fJournal->setCurrentIndex(fJournal->findText(db.JournalMode(), Qt::MatchFixedString));
    SetEncoding(db.Encoding());
    fTempDir->SetFileName(db.TempStoreDir());
    fLocking->setCurrentIndex(static_cast<int>(db.LockingMode()));
    // Emptied first so that loading again does not add the same rows twice.
    fInfo->clear();
    AddDBInfo(Tr("Page Count"), db.PageCount());
    AddDBInfo(Tr("Freelist Count"), db.FreelistCount());
    fLoading = false;
}

// Show events also come from the window system, for example when a minimised window is restored;
// those are spontaneous and are skipped. The flag limits FormShow to the first real show after
// Prepare, so showing the dialog again does not reset what the user entered.
void TEdtDbForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (fShowPending && !event->spontaneous()) {
        fShowPending = false;
        FormShow();
    }
}

// Runs after Prepare and after anything the caller set in between, so the values assigned here
// win. For a new database a cache size or encoding set before showing is replaced.
void TEdtDbForm::FormShow() {
    fPages->setCurrentWidget(fDatabasePage);
    switch (fDialogType) {
    case sdtRegister:
        fTempStore->setCurrentIndex(stsDefault);
        fLocking->setCurrentIndex(slNormal);
        break;
    case sdtEdit:
        // Both controls are locked first; the page size is opened again below only if a live
        // connection says it can still be changed. The encoding stays locked for an existing
        // database.
        fEncoding->setEnabled(false);
        fPageSize->setEnabled(false);
        if (fDatabase && fDatabase->Connected()) {
            fVacuum->setEnabled(fDatabase->CanAutoVacuum());
            fPageSize->setEnabled(fDatabase->CanSetPageSize());
        }
        break;
    case sdtCreate:
    case sdtCreateMem:
        // A new database has nothing to load from, so the form starts from fixed values. Choosing
        // entries here also replaces the empty selections BuildControls left in the lists.
        fCacheSize->setValue(2000);
        SetEncoding(seUtf8);
        fLocking->setCurrentIndex(slNormal);
        fPageSize->setValue(1024);
        fSync->setCurrentIndex(ssNormal);
        fTempStore->setCurrentIndex(stsDefault);
        fJournal->setCurrentIndex(0);
        // Sets the edit directly, past fActTempDir. That action is already enabled and signals
        // only a change, so the UpdateActions call below does not switch the edit back on; it
        // follows the action again once the temp store moves to MEMORY and back.
        fTempDir->setEnabled(false);
        fHelp->setVisible(true);
        break;
    }
    UpdateActions();
}

// Changes enabled states only, never values, so it cannot set off the value signals that call it
// and is cheap to repeat from the timer. Since both names are trimmed, an alias of blanks keeps OK
// disabled.
void TEdtDbForm::UpdateActions() {
    fActOk->setEnabled(!DatabaseName().isEmpty() && !DBAlias().isEmpty());
    // The box keeps its check mark while disabled; ApplyDatabaseSettings ignores it as long as
    // auto vacuum is off.
    fIncre->setEnabled(fVacuum->isChecked());
    fCheckpoint->setEnabled(fJournal->currentText().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0);
    fActTempDir->setEnabled(TempStore() != stsMemory);
}

// In SQLite 0 frames switches automatic checkpoints off, so choosing WAL while the field holds 0
// puts in 1000. The user can still enter 0 afterwards, because this runs on a change of the list
// and not of the number.
void TEdtDbForm::cbbJournalModeChange() {
    if (!fLoading && fJournal->currentText().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 &&
        fCheckpoint->value() == 0)
        fCheckpoint->setValue(1000);
    UpdateActions();
}

void TEdtDbForm::ShowHelp() {
    ShowHelpTopic(241);
}

// ---- OK ------------------------------------------------------------------------------

void TEdtDbForm::actOkExecute() {
    // The action does not trigger while disabled, but this method is public and can be called
    // directly, so the check is made here as well.
    if (!fActOk->isEnabled()) return;
    try {
        switch (fDialogType) {
        case sdtCreate:
        case sdtCreateMem:
            // False means the user has already seen the reason, so the dialog stays open without a
            // second message.
            if (!CreateDatabase()) return;
            break;
        case sdtEdit:
            // With no open connection nothing is applied, and OK simply accepts; the entered
            // values are then available to the caller through the getters.
            if (fDatabase && fDatabase->Connected()) ApplyDatabaseSettings();
            break;
        case sdtRegister:
            // Only a file that is there can be registered.
            if (!RegisteredFileExists()) {
                MsgError(Tr("ERROR:Can not find the database file %1!")
                             .arg(QDir::toNativeSeparators(DatabaseName())));
                return;
            }
            break;
        }
    } catch (const std::exception& e) {
        // Exception brings its text as a QString, while other standard exceptions offer only
        // what(), which is read as UTF-8. Returning afterwards skips accept(), so the entries stay
        // on screen.
        const auto* error = dynamic_cast<const Exception*>(&e);
        MsgError(Tr("ERROR:%1!").arg(error ? error->Message() : QString::fromUtf8(e.what())));
        return;
    }
    accept();
}

// The TBkSqlite3DB object is never opened here; it only turns the entered name into a path, the
// same way CreateDatabase does. isFile also refuses a directory of that name. The in-memory name
// has no file and passes at once.
bool TEdtDbForm::RegisteredFileExists() const {
    if (DatabaseName().compare(QLatin1String(":memory:"), Qt::CaseInsensitive) == 0) return true;
    TBkSqlite3DB db;
    db.SetDatabase(DatabaseName());
    return QFileInfo(db.DatabasePath()).isFile();
}

// The file is made by opening it; the new database then takes the settings.
// A file this dialog made is removed again when that fails, so that the user
// can correct the settings and try once more.
bool TEdtDbForm::CreateDatabase() {
    TBkSqlite3DB db;
    db.SetDatabase(DatabaseName());
    const bool memory = DatabaseName().compare(QLatin1String(":memory:"), Qt::CaseInsensitive) == 0;
    const QString path = db.DatabasePath();
    if (fMustNotExists && !memory && QFileInfo::exists(path)) {
        MsgError(Tr("ERROR:Database already exists, can not create new db!"));
        return false;
    }
    try {
        db.Open();
        // ApplyDatabaseSettings works on fDatabase, so the local object is lent to it. The pointer
        // must be cleared on both ways out, because db is destroyed when this method returns.
        fDatabase = &db;
        ApplyDatabaseSettings();
    } catch (...) {
        fDatabase = nullptr;
        // A failure while closing is swallowed so that the rethrow below still reports the first
        // error. Closing comes before the removal because some platforms, Windows among them, do
        // not delete an open file.
        try {
            if (db.Connected()) db.Close();
        } catch (...) {
        }
        if (!memory) RemoveDatabaseFiles(path);
        throw;
    }
    fDatabase = nullptr;
    // An in-memory SQLite database ends with its connection, so for :memory: this run shows only
    // that the settings are accepted; the contents do not outlive the call.
    db.Close();
    return true;
}

// Needs fDatabase set to an open connection. Each write may throw, and there is no rollback:
// settings written before the failure stay, and a further attempt skips them because they no
// longer differ.
void TEdtDbForm::ApplyDatabaseSettings() {
    TBkSqlite3DB& db = *fDatabase;
    // The page size first: switching auto vacuum between full and
    // incremental writes the header of a new file, after which its page size
    // is fixed.
    if (PageSize() != db.PageSize()) db.SetPageSize(PageSize());
    if (fVacuum->isChecked() != db.AutoVacuum()) db.SetAutoVacuum(fVacuum->isChecked());
    // Reads auto vacuum back from the database after the line above may have changed it. With both
    // boxes ticked on a database without auto vacuum, it is first switched on and then turned to
    // incremental; with auto vacuum off the second box has no effect.
    if (db.AutoVacuum() && fIncre->isChecked() != db.IncreVacuum()) db.SetIncreVacuum(fIncre->isChecked());
    if (MaxPageCount() != db.MaxPageCount()) db.SetMaxPageCount(MaxPageCount());
    if (AutoCheckPointFrames() != db.AutoCheckpointFrames())
        db.SetAutoCheckpointFrames(AutoCheckPointFrames());
    if (SyncFlag() != db.SyncFlag()) db.SetSyncFlag(SyncFlag());
    if (CountChanges() != db.CountChanges()) db.SetCountChanges(CountChanges());
    if (DefaultCacheSize() != db.DefaultCacheSize()) db.SetDefaultCacheSize(DefaultCacheSize());
    if (EmptyResultCallbacks() != db.EmptyResultCallbacks())
        db.SetEmptyResultCallbacks(EmptyResultCallbacks());
    if (FullColNames() != db.FullColumnNames()) db.SetFullColumnNames(FullColNames());
    if (LegacyFileFormat() != db.LegacyFileFormat()) db.SetLegacyFileFormat(LegacyFileFormat());
    if (AutoIndex() != db.AutoIndex()) db.SetAutoIndex(AutoIndex());
    if (ForeignKey() != db.ForeignKey()) db.SetForeignKey(ForeignKey());
    if (SecureDelete() != db.SecureDelete()) db.SetSecureDelete(SecureDelete());
    if (RecursiveTriggers() != db.RecursiveTriggers()) db.SetRecursiveTriggers(RecursiveTriggers());
    // The engine cannot be asked for this one.
    db.SetCaseSensitiveLike(CaseSensitiveLike());
    if (TempStore() != db.TempStoreFlag()) db.SetTempStoreFlag(TempStore());
    // Compared without case because SQLite reports the mode in lower case: "WAL" against "wal" is
    // no difference and causes no write.
    if (JournalModeText().compare(db.JournalMode(), Qt::CaseInsensitive) != 0)
        db.SetJournalMode(JournalModeText());
    if (TempStoreDir() != db.TempStoreDir()) db.SetTempStoreDir(TempStoreDir());
    if (LockingMode() != db.LockingMode()) db.SetLockingMode(LockingMode());
    if (SchemaVersion() != db.SchemaVersion()) db.SetSchemaVersion(SchemaVersion());
    // The control's int is widened rather than the stored number narrowed, so the comparison is
    // made in the wider type.
    if (db.GetUserVersion() != static_cast<std::int64_t>(UserVersion())) db.SetUserVersion(UserVersion());
}
