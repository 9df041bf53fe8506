#include "db/nodeservices.h"

#include "db/nodeobject.h"
#include "lib/messages.h"

#include <algorithm>

namespace {

// A static inside the function is built on first use, so registering works even during the
// start-up of other static objects.
std::vector<INotify*>& Listeners() {
    static std::vector<INotify*> listeners;
    return listeners;
}

INodeDialogs* gInstalledDialogs = nullptr;

} // namespace

void AddNotifyListener(INotify* listener) {
    // Null and repeated registrations are dropped, so a listener appears once and one removal is
    // enough.
    if (listener && !IsNotifyListener(listener)) Listeners().push_back(listener);
}

void RemoveNotifyListener(INotify* listener) {
    std::erase(Listeners(), listener);
}

// Returns a copy, so listeners may come and go while a caller walks it. The copy can hold removed
// listeners; IsNotifyListener tells before each call.
std::vector<INotify*> NotifyListeners() {
    return Listeners();
}

bool IsNotifyListener(INotify* listener) {
    const auto& list = Listeners();
    // Only pointers are compared, so the question may be asked about a listener that is already
    // destroyed.
    return std::find(list.begin(), list.end(), listener) != list.end();
}

// The choice is made at each call; a reference kept across SetNodeDialogs still means the earlier
// object.
INodeDialogs& NodeDialogs() {
    static TUnavailableNodeDialogs unavailable;
    return gInstalledDialogs ? *gInstalledDialogs : unavailable;
}

// Handing the returned pointer back later undoes the installation, also when it is nullptr.
INodeDialogs* SetNodeDialogs(INodeDialogs* dialogs) {
    INodeDialogs* old = gInstalledDialogs;
    gInstalledDialogs = dialogs;
    return old;
}

QString TUnavailableNodeDialogs::NotAvailableText(const QString& what) {
    return Tr("%1 is not available yet.").arg(what);
}

namespace {
void NotAvailable(const char* what) {
    MsgInformation(TUnavailableNodeDialogs::NotAvailableText(Tr(what)));
}
} // namespace

bool TUnavailableNodeDialogs::ShowDatabaseDialog(TSqliteDBDialogType, TBkSqlite3DB*, TEdtDbValues&) {
    NotAvailable("The database dialog");
    return false;
}

// The result is a code, not a bool: mrCancel is 2, so callers must compare it instead of testing
// for nonzero.
int TUnavailableNodeDialogs::InputQueryEx(const QString&, const QString&, bool, QString&) {
    NotAvailable("The input dialog");
    return mrCancel;
}

int TUnavailableNodeDialogs::InputDatabaseKey(QString&) {
    NotAvailable("The database key dialog");
    return mrCancel;
}

bool TUnavailableNodeDialogs::AskIntegrityCheckMode(bool&) {
    NotAvailable("The integrity check dialog");
    return false;
}

bool TUnavailableNodeDialogs::AskCheckpointMode(int&) {
    NotAvailable("The checkpoint dialog");
    return false;
}

bool TUnavailableNodeDialogs::AskAttachDatabase(QString&, QString&, bool&) {
    NotAvailable("The attach dialog");
    return false;
}

bool TUnavailableNodeDialogs::ShowRenameForm(const QString&, const QString&, QString&) {
    NotAvailable("The rename dialog");
    return false;
}

void TUnavailableNodeDialogs::ShowTableEditor(const QString&, TBkSqlite3DB*, const QString&) {
    NotAvailable("The table editor");
}

void TUnavailableNodeDialogs::ShowViewEditor(const QString&, TBkSqlite3DB*, const QString&) {
    NotAvailable("The view editor");
}

void TUnavailableNodeDialogs::ShowTriggerEditor(const QString&, TBkSqlite3DB*, const QString&) {
    NotAvailable("The trigger editor");
}

void TUnavailableNodeDialogs::ShowIndexEditor(const QString&, TBkSqlite3DB*, const QString&) {
    NotAvailable("The index editor");
}

void TUnavailableNodeDialogs::ShowVirtualTableEditor(const QString&, TBkSqlite3DB*, const QString&) {
    NotAvailable("The virtual table editor");
}

void TUnavailableNodeDialogs::ShowSystemIndex(const QString&, TBkSqlite3DB*, const QString&) {
    NotAvailable("The index editor");
}

// No message here: false just means that no editor is open, and a caller that goes on to open one
// gets the message there.
bool TUnavailableNodeDialogs::FindOpenObjectEditor(TBkSqlite3DB*, int, const QString&, const QString&) {
    return false;
}

bool TUnavailableNodeDialogs::ShowNewCollation(TBkSqlite3DB*) {
    NotAvailable("The collation dialog");
    return false;
}

void TUnavailableNodeDialogs::ShowBackupWizard(TBkSqlite3DB*) {
    NotAvailable("The backup wizard");
}

void TUnavailableNodeDialogs::ShowRestoreWizard(TBkSqlite3DB*) {
    NotAvailable("The restore wizard");
}

void TUnavailableNodeDialogs::ShowImportDbWizard(TBkSqlite3DB*) {
    NotAvailable("The import wizard");
}

void TUnavailableNodeDialogs::OpenQueryWindow(TBkSqlite3DB*, const QString&) {
    NotAvailable("The SQL editor window");
}

// Callers must test for nullptr before calling Step.
std::unique_ptr<IReadProgress> TUnavailableNodeDialogs::StartReadProgress(const QString&) {
    return nullptr;
}
