/*
 * Implements the tree nodes for attached databases, the pages of the master-detail browser, and
 * the columns of the test-data generator. The attached folder compares its children with the
 * connection's database list, and each child then fills object folders of its own, using the hide
 * states of the database node above it. Attaching and detaching change the connection first and
 * the stored configuration second, so a failed statement leaves the configuration alone. Page
 * release and generator settings come through installed functions, with fallbacks when none is
 * set.
 */
#include "db/attachednodes.h"

#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "db/nodeservices.h"
#include "lib/configuration.h"
#include "lib/exception.h"
#include "lib/messages.h"

namespace {

// A static inside a function is built on first use, so the handler can be installed during
// start-up whatever the order in which other statics are initialised.
TMasterNode::TPageRelease& PageRelease() {
    static TMasterNode::TPageRelease release;
    return release;
}

TTableFieldNode::TSettingsFactory& SettingsFactory() {
    static TTableFieldNode::TSettingsFactory factory;
    return factory;
}

// Settings with no generator chosen.
class TNoDataGenSettings : public IDataGenSettings {
public:
    void SetDB(TBkSqlite3DB*) override {}
    QString GetDisplayText() const override { return QString(); }
};

} // namespace

// ---- the attached-databases folder ------------------------------------------------

QString TAttachedDbsNode::GetCaption(int) {
    QString caption = Tr("Attached Databases(%d)");
    // The placeholder is replaced by hand because QString::arg does not know %d. A folder that is
    // not in the tree yet shows 0.
    caption.replace(QStringLiteral("%d"), QString::number(Node() ? Node()->ChildCount() : 0));
    return caption;
}

void TAttachedDbsNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RefreshAttachedDatabases) << Verb(Verbs::Separator) << Verb(Verbs::AttachDatabase);
}

void TAttachedDbsNode::ExecuteVerb(const QString& verb) {
    if (IsVerb(verb, Verbs::RefreshAttachedDatabases))
        RefreshChildren();
    else if (IsVerb(verb, Verbs::AttachDatabase))
        Attach();
}

// Updates the folder by difference: nodes whose database is no longer listed go, missing ones are
// added, and the others stay. Every attached node then refreshes its own folders, including those
// that were there before.
void TAttachedDbsNode::RefreshChildren() {
    TRepaintScope repaint(this);
    if (!fDatabase) return;
    TChildList children;
    ListChildCaptions(Node(), children);
    QStringList names;
    fDatabase->GetDatabaseList(names, true);
    RemoveStaleChildren(names, children);
    for (const QString& name : names) {
        bool known = false;
        // SQLite treats schema names without regard to case, so a node for Sales also covers a
        // listed SALES.
        for (const auto& child : children)
            if (child.first.compare(name, Qt::CaseInsensitive) == 0) known = true;
        if (known) continue;
        auto node = std::make_unique<TAttachedDbNode>();
        node->SetNodeDatabase(fDatabase);
        node->SetDBAlias(name);
        node->SetDatabaseName(fDatabase->GetAttachedDbFile(name));
        TTreeNode* treeNode = AddNodeToExplorer(std::move(node), Node());
        // Recorded at once, so that a name occurring again in the list finds this node and gets no
        // second one.
        children.emplace_back(name, treeNode);
    }
    ListChildCaptions(Node(), children);
    for (const auto& child : children)
        if (auto* attached = dynamic_cast<TAttachedDbNode*>(NodeObjectOf(child.second)))
            attached->RefreshChildren();
    Sort();
}

void TAttachedDbsNode::SelectDbNode(TRefreshMode mode, const QString& nodeName, const QString& databaseName) {
    TTreeNode* node = Node();
    if (!node) return;
    for (int i = 0; i < node->ChildCount(); ++i) {
        // The caption of an attached node is its alias, so databaseName is compared with the alias
        // and not with the file. Without a match the selection stays as it is.
        auto* attached = dynamic_cast<TAttachedDbNode*>(node->Child(i)->Data());
        if (attached && attached->GetCaption(0).compare(databaseName, Qt::CaseInsensitive) == 0) {
            attached->SelectDbNode(mode, nodeName);
            return;
        }
    }
}

void TAttachedDbsNode::Attach() {
    QString file, alias;
    bool autoload = false;
    if (!NodeDialogs().AskAttachDatabase(file, alias, autoload)) return;
    // The trimmed alias is used for attaching, storing and selecting alike, so the node can be
    // found again by the same name.
    alias = alias.trimmed();
    try {
        // If attaching fails, the exception skips everything below, and no entry is stored for a
        // database that could not be attached.
        fDatabase->AttachDb(file, alias);
        TDBNode* owner = OwningDbNode(this);
        // The entry goes below the owning database's own entry, and OpenDb attaches it again on
        // the next open. A database without a stored entry has no place for it, so the attachment
        // lasts for this connection only.
        if (autoload && owner && owner->DBItem()) {
            TDBItem* stored = owner->DBItem()->Databases()->Add();
            stored->SetDatabaseName(file);
            stored->SetDbAlias(alias);
            if (TConfiguration* config = Configuration()) config->Save();
        }
        RefreshChildren();
        SelectNode(alias);
    } catch (const Exception& e) {
        MsgError(Tr("ERROR:%1").arg(e.Message()));
    }
}

// ---- one attached database ----------------------------------------------------------

TNodeStates TAttachedDbNode::GetNodeStates() {
    if (TBkSqlite3DB::IsTempObj(fDBAlias)) return {nsNodes, nsTemp};
    return {nsNodes};
}

void TAttachedDbNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RefreshDatabase) << Verb(Verbs::Separator) << Verb(Verbs::DetachDatabase)
          << Verb(Verbs::Separator) << Verb(Verbs::IntegrityCheck);
}

bool TAttachedDbNode::ValidateVerb(const QString& verb) {
    // SQLite does not allow its temporary database to be detached.
    if (IsVerb(verb, Verbs::DetachDatabase)) return !TBkSqlite3DB::IsTempObj(fDBAlias);
    return true;
}

void TAttachedDbNode::ExecuteVerb(const QString& verb) {
    if (IsVerb(verb, Verbs::RefreshDatabase))
        RefreshChildren();
    else if (IsVerb(verb, Verbs::DetachDatabase))
        Detach();
    else if (IsVerb(verb, Verbs::IntegrityCheck))
        IntegrityCheck();
}

void TAttachedDbNode::Delete() {
    Detach();
}

TTablesNode* TAttachedDbNode::TablesNode() {
    return fFolders.Tables();
}
TViewsNode* TAttachedDbNode::ViewsNode() {
    return fFolders.Views();
}
TTriggersNode* TAttachedDbNode::TriggersNode() {
    return fFolders.Triggers();
}
TIndexesNode* TAttachedDbNode::IndexesNode() {
    return fFolders.Indexes();
}

void TAttachedDbNode::RefreshChildren() {
    TRepaintScope repaint(this);
    const TDBNode* owner = OwningDbNode(this);
    // Attached databases hide the same kinds of folder as the database they belong to; without an
    // owner nothing is hidden. The alias tells these folders which schema they list, where the
    // main database passes an empty string.
    fFolders.Ensure(owner ? owner->HideStates() : TNodeStates{}, fDBAlias);
    fFolders.Refresh();
}

void TAttachedDbNode::SelectDbNode(TRefreshMode mode, const QString& nodeName) {
    if (TNodeObject* folder = ObjectFolder(*this, mode)) folder->SelectNode(nodeName);
}

void TAttachedDbNode::Detach() {
    if (!MsgWarningYesNo(Tr("Do you want to detach the database?"), daYes)) return;
    try {
        fDatabase->DetachDb(fDBAlias);
        TDBNode* owner = OwningDbNode(this);
        if (owner && owner->DBItem()) {
            TDBCollection* stored = owner->DBItem()->Databases();
            for (int i = 0; i < stored->Count(); ++i) {
                // The stored entry must go too, or the next OpenDb would attach the database
                // again. Deleting shifts the later entries, so the loop stops after the first
                // match.
                if (stored->Items(i)->DbAlias().compare(fDBAlias, Qt::CaseInsensitive) == 0) {
                    stored->Delete(i);
                    if (TConfiguration* config = Configuration()) config->Save();
                    break;
                }
            }
        }
        DeleteNode(Node()); // this object is gone from here on
    } catch (const Exception& e) {
        MsgError(Tr("ERROR:%1").arg(e.Message()));
    }
}

void TAttachedDbNode::IntegrityCheck() {
    bool quick = false;
    if (!NodeDialogs().AskIntegrityCheckMode(quick)) return;
    QString message;
    if (fDatabase->IntegrityCheck(fDBAlias, quick, message))
        MsgInformation(Tr("%1 Intergrity Check Ok!").arg(fDBAlias));
    else
        MsgError(message);
}

// ---- master and detail ----------------------------------------------------------------

void TMasterNode::SetPageRelease(TPageRelease release) {
    PageRelease() = std::move(release);
}

QString TMasterNode::GetCaption(int) {
    return Tr("Master:") + fTableName;
}

QString TDetailNode::GetCaption(int) {
    return Tr("Detail:") + TableName();
}

TMasterNode::~TMasterNode() {
    // The page is held through a QPointer, which is null once its window has destroyed it. Then
    // there is nothing left to release, and the splitter is not touched either.
    if (!fPage) return;
    if (PageRelease()) {
        PageRelease()(fPage, fSplitter);
        return;
    }
    QObject* control = fPage->parent();
    // The page counts among its parent's children, so a count of 1 means that no other page is
    // left. With 2 or more the splitter still serves the others.
    const bool onlyPage = !control || control->children().size() <= 1;
    // Should the page be a child of the splitter, it is destroyed here and its QPointer turns
    // null, which makes the next delete do nothing.
    if (onlyPage && fSplitter) delete fSplitter.data();
    delete fPage.data();
}

// ---- the generator's column node -------------------------------------------------------

void TTableFieldNode::SetSettingsFactory(TSettingsFactory factory) {
    SettingsFactory() = std::move(factory);
}

TTableFieldNode::TTableFieldNode() {
    // Both a missing factory and one that returns null end in TNoDataGenSettings. fGenSettings is
    // therefore set from here on, and GetCaption uses it without a check.
    fGenSettings = SettingsFactory() ? SettingsFactory()() : std::make_unique<TNoDataGenSettings>();
    if (!fGenSettings) fGenSettings = std::make_unique<TNoDataGenSettings>();
    fGenSettings->SetDB(GetNodeDatabase());
}

TTableFieldNode::~TTableFieldNode() = default;

QString TTableFieldNode::GetCaption(int columnIndex) {
    if (columnIndex == 0) return FieldName();
    if (columnIndex == 1) return fGenSettings->GetDisplayText();
    return QString();
}

int TTableFieldNode::GetImageIndex(int columnIndex) {
    return columnIndex == 0 ? TFieldNode::GetImageIndex(0) : eiNone;
}
