// The test-data generator wizard: per column of a table a generator and its
// settings, the columns to fill ticked; then the number of rows, and the run,
// which appends the rows through one prepared INSERT of the ticked columns and
// logs every row that could not be built or was refused.
#pragma once

#include "components/bksqlite3db.h"
#include "ui/wizardform.h"

#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>
#include <random>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TDataGenSettings;
class TDataSource;
class TFrameGenSettings;
class TSQLite3CustomDataset;
class TTableFieldNode;

class TFormGenerator : public TWizardForm {
    Q_OBJECT
public:
    explicit TFormGenerator(QWidget* parent = nullptr);
    ~TFormGenerator() override;

    // Shows the wizard modally on the table tableName of the schema
    // databaseName (main when empty) whose rows the data source shows; true
    // when it was closed with Finish.
    static bool ShowDataGenerator(TDataSource* dataSource, const QString& databaseName,
                                  const QString& tableName);
    // Reads the table's columns into the tree.
    void SetTable(TSQLite3CustomDataset* table, const QString& databaseName, const QString& tableName);
    TBkSqlite3DB* Database() const { return fDatabase; }

    // The engine every column's generator draws from (clock-seeded).
    void SetEngine(std::shared_ptr<std::mt19937_64> engine);

    int pgData() const { return fDataId; }
    int pgSettings() const { return fSettingsId; }
    int pgGen() const { return fGenId; }
    QTreeWidget* FrameTable() const { return fTree; }
    TFrameGenSettings* FrameSettings() const { return fFrame; }
    QSpinBox* edtRecordCnt() const { return fCount; }
    QCheckBox* chkTransaction() const { return fTransaction; }
    QProgressBar* ProgressBar() const { return fProgress; }
    QListWidget* lstLog() const { return fLog; }
    // The settings of column i.
    TDataGenSettings* Settings(int column) const;
    // The ticked columns and their settings.
    const std::map<int, TDataGenSettings*>& SettingMap() const { return fSettingMap; }

protected:
    void Execute(int id) override;

private:
    void BuildPages();
    void NodeSelected();
    void NodeChanged(QTreeWidgetItem* item, int column);
    void Generate();

    QPointer<TSQLite3CustomDataset> fTable;
    QPointer<TBkSqlite3DB> fDatabase;
    QString fDatabaseName;
    QString fTableName;
    std::vector<std::unique_ptr<TTableFieldNode>> fNodes;
    std::map<int, TDataGenSettings*> fSettingMap;
    std::shared_ptr<std::mt19937_64> fEngine;
    bool fFilling = false;

    int fDataId = -1, fSettingsId = -1, fGenId = -1;
    QTreeWidget* fTree = nullptr;
    TFrameGenSettings* fFrame = nullptr;
    QSpinBox* fCount = nullptr;
    QCheckBox* fTransaction = nullptr;
    QLabel* fGenLabel = nullptr;
    QProgressBar* fProgress = nullptr;
    QListWidget* fLog = nullptr;
};
