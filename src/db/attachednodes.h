// The "Attached Databases" folder of a database node with one node per
// attached database (the engine's temporary database included), and the
// node types of the master-detail browser and of the test-data generator.
#pragma once

#include "db/foldernodes.h"
#include "db/nodeobject.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TTablesNode;
class TViewsNode;
class TTriggersNode;
class TIndexesNode;

class TAttachedDbsNode : public TNodeObject {
public:
    QString GetCaption(int columnIndex) override;
    int GetImageIndex(int) override { return eiFolder; }
    TNodeStates GetNodeStates() override { return {nsNodes}; }
    void ExecuteVerb(const QString& verb) override;
    void RefreshChildren() override;
    // Selects the object below the attached database of that name.
    void SelectDbNode(TRefreshMode mode, const QString& nodeName, const QString& databaseName);

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    void Attach();
};

class TAttachedDbNode : public TNodeObject {
public:
    QString DBAlias() const { return fDBAlias; }
    void SetDBAlias(const QString& value) { fDBAlias = value; }
    void SetObjectName(const QString& name) override { fDBAlias = name; }
    TTablesNode* TablesNode();
    TViewsNode* ViewsNode();
    TTriggersNode* TriggersNode();
    TIndexesNode* IndexesNode();

    QString GetCaption(int) override { return fDBAlias; }
    int GetImageIndex(int) override { return eiDatabase; }
    TNodeStates GetNodeStates() override;
    bool HasOrder() override { return true; }
    // The attached file.
    QString GetInformation() override { return DatabaseName(); }
    bool ValidateVerb(const QString& verb) override;
    void ExecuteVerb(const QString& verb) override;
    void Delete() override;
    void RefreshChildren() override;
    void SelectDbNode(TRefreshMode mode, const QString& nodeName);

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    void Detach();
    void IntegrityCheck();

    QString fDBAlias;
    TObjectFolders fFolders{this};
};

// ---- the master-detail browser ------------------------------------------------------

// A table or view shown on a page of the browser. The page, its splitter and
// data source belong to the browser's windows; the node only refers to them.
class TMasterNode : public TNodeObject {
public:
    ~TMasterNode() override;
    QString TableName() const { return fTableName; }
    void SetTableName(const QString& value) { fTableName = value; }
    QObject* Page() const { return fPage; }
    void SetPage(QObject* value) { fPage = value; }
    QObject* Splitter() const { return fSplitter; }
    void SetSplitter(QObject* value) { fSplitter = value; }
    QObject* DataSource() const { return fDataSource; }
    void SetDataSource(QObject* value) { fDataSource = value; }
    bool IsView() const { return fIsView; }
    void SetIsView(bool value) { fIsView = value; }

    // "Master:" (in the interface language) followed by the table's name.
    QString GetCaption(int) override;
    int GetImageIndex(int) override { return eiDocument; }

    // How the browser takes a node's page (and, when it is the last page, the
    // splitter) off its window and frees them. Without one, the page and the
    // splitter are deleted (the splitter only when the page is the only child
    // of its parent).
    using TPageRelease = std::function<void(QObject* page, QObject* splitter)>;
    static void SetPageRelease(TPageRelease release);

private:
    QString fTableName;
    QPointer<QObject> fPage;
    QPointer<QObject> fSplitter;
    QPointer<QObject> fDataSource;
    bool fIsView = false;
};

class TDetailNode : public TMasterNode {
public:
    // Column pairs as name=value lines.
    QStringList Mappings() const { return fMappings; }
    void SetMappings(const QStringList& value) { fMappings = value; }
    // "Detail:" (in the interface language) followed by the table's name.
    QString GetCaption(int) override;
    int GetImageIndex(int) override { return eiQuery; }

private:
    QStringList fMappings;
};

// ---- the test-data generator ---------------------------------------------------------

// The generator settings of one column, as far as the node shows them.
class IDataGenSettings {
public:
    virtual ~IDataGenSettings() = default;
    virtual void SetDB(TBkSqlite3DB* database) = 0;
    // Empty for no generator, else the generator's name.
    virtual QString GetDisplayText() const = 0;
};

class TTableFieldNode : public TFieldNode {
public:
    // Creates the settings (through the installed factory) with the node's
    // connection of this moment.
    TTableFieldNode();
    ~TTableFieldNode() override;
    IDataGenSettings* GenSettings() const { return fGenSettings.get(); }

    // Column 0 the field name, column 1 the generator, others empty.
    QString GetCaption(int columnIndex) override;
    int GetImageIndex(int columnIndex) override;

    using TSettingsFactory = std::function<std::unique_ptr<IDataGenSettings>()>;
    // The generator's factory; without one, settings with no generator.
    static void SetSettingsFactory(TSettingsFactory factory);

private:
    std::unique_ptr<IDataGenSettings> fGenSettings;
};
