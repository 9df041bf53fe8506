// What the main window and the other windows ask of the database explorer:
// the docked "DB Explorer" window with the tree of registered databases. Each
// operation acts on the focused tree node; the Can... queries say whether the
// focused node is a database node that accepts the matching command now.
#pragma once

#include <QString>

class QWidget;
class TBkSqlite3DB;

class IExplorerForm {
public:
    virtual ~IExplorerForm() = default;

    // The window itself, for docking and for its visibility.
    virtual QWidget* Form() = 0;

    // The register dialog, empty or prefilled with a file and an alias.
    virtual void RegisterDb() = 0;
    virtual void RegisterDb(const QString& fileName, const QString& alias) = 0;
    // The register dialog for a file the user asked to open; a database it
    // registers is opened and shown with its folders.
    virtual void RegisterAndOpenDb(const QString& fileName, const QString& alias) {
        RegisterDb(fileName, alias);
    }
    virtual void CreateDb() = 0;
    virtual void CreateMemDb() = 0;

    virtual void OpenDb() = 0;
    virtual void CloseDb() = 0;
    virtual void EditDb() = 0;
    virtual void DropDb() = 0;
    virtual void UnRegisterDb() = 0;
    virtual void ImportDb() = 0;

    virtual bool CanOpenDb() = 0;
    virtual bool CanCloseDb() = 0;
    virtual bool CanEditDb() = 0;
    virtual bool CanDropDb() = 0;
    virtual bool CanUnregisterDb() = 0;
    virtual bool CanImportDb() = 0;

    // The focused node's connection when it is open, else null.
    virtual TBkSqlite3DB* CurrentDatabase() = 0;
};

// The program-wide explorer window; null while there is none.
IExplorerForm* ExplorerForm();
void SetExplorerForm(IExplorerForm* explorer);
