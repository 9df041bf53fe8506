// The docked explorer's stand-in until the database explorer window exists:
// an empty "DB Explorer" window that accepts no command.
#pragma once

#include "ui/explorerform.h"
#include "ui/translate.h"

#include <QWidget>

class TExplorerPlaceholder : public QWidget, public IExplorerForm, public IMultiLang {
    Q_OBJECT
public:
    explicit TExplorerPlaceholder(QWidget* parent = nullptr);

    QWidget* Form() override { return this; }
    // Registering a file named on the command line needs the register
    // dialog: the placeholder says so and registers nothing.
    void RegisterDb() override {}
    void RegisterDb(const QString& fileName, const QString& alias) override;
    void CreateDb() override {}
    void CreateMemDb() override {}
    void OpenDb() override {}
    void CloseDb() override {}
    void EditDb() override {}
    void DropDb() override {}
    void UnRegisterDb() override {}
    void ImportDb() override {}
    bool CanOpenDb() override { return false; }
    bool CanCloseDb() override { return false; }
    bool CanEditDb() override { return false; }
    bool CanDropDb() override { return false; }
    bool CanUnregisterDb() override { return false; }
    bool CanImportDb() override { return false; }
    TBkSqlite3DB* CurrentDatabase() override { return nullptr; }

    void Retranslate() override;
};
