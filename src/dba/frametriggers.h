// The triggers tab of the table designer and the view editor: the object's
// triggers in a grid, and their statements for the host's script.
#pragma once

#include "db/tabledesign.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QToolBar;
class TASQLite3DB;
class TBkSqlite3DB;
class TColumnGrid;

class TFrameTriggers : public QWidget {
    Q_OBJECT
public:
    explicit TFrameTriggers(QWidget* parent = nullptr);
    ~TFrameTriggers() override;

    QString DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString& value) { fDatabaseName = value; }

    // The table's triggers from the frame's schema, then the temporary ones
    // on it. Raises ETableDesignError when they cannot be read: an editor
    // that lists no triggers of a table that has some would drop them.
    void LoadTriggers(TBkSqlite3DB* database, const QString& tableName);
    void SetTriggers(const std::vector<TTriggerItem>& triggers);

    int Count() const { return static_cast<int>(fTriggers.size()); }
    const TTriggerItem& GetTriggerDef(int index) const {
        return fTriggers.at(static_cast<std::size_t>(index));
    }
    const std::vector<TTriggerItem>& Triggers() const { return fTriggers; }
    // The trigger dialog for a new trigger on the table or view (fields: its
    // current columns); true when one was added.
    bool AddTrigger(TBkSqlite3DB* database, const QString& tableName, bool isView, const QStringList& fields);
    // The trigger dialog for the current row; true when it was changed.
    bool EditTrigger(TBkSqlite3DB* database, const QString& tableName, bool isView,
                     const QStringList& fields);
    // Each trigger's text followed by ";" on a line of its own, in list order,
    // qualified with the frame's schema (GetTriggerItemsSql, which raises
    // when a statement cannot be qualified).
    QString GetDDL() const;
    // At least one data row, and a data row current.
    bool HasSelected() const;

    TColumnGrid* cgTriggers() const { return fGrid; }
    QAction* actAddTrigger() const { return fAdd; }
    QAction* actEdtTrigger() const { return fEdit; }
    QAction* actDelTrigger() const { return fDelete; }

    // Told after a row moved or was deleted.
    std::function<void()> OnChanged;

private:
    void FillGrid();
    void UpdateActions();

    std::vector<TTriggerItem> fTriggers;
    QString fDatabaseName;
    QToolBar* fToolBar = nullptr;
    QAction* fAdd = nullptr;
    QAction* fEdit = nullptr;
    QAction* fDelete = nullptr;
    TColumnGrid* fGrid = nullptr;
};
