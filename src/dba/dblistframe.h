// The database box: a labelled drop-down list of the open databases by
// alias, each entry holding its connection. Windows that work on one
// database embed it to let the user pick that database.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class TBkSqlite3DB;

class TDbListFrame : public QWidget {
    Q_OBJECT
public:
    explicit TDbListFrame(QWidget* parent = nullptr);

    // Rebuilds the list from the database-node registry (its order; nodes
    // whose connection is open), then reselects SelectedDb.
    void RefreshDatabaseList();

    // The chosen connection (not owned; nullptr once it is destroyed). It may
    // be a connection that is not in the list: a preset database that is not
    // open stays selected while the first entry is shown.
    TBkSqlite3DB* SelectedDb() const { return fSelectedDb; }
    // Remembers the connection and selects its entry, or the first entry when
    // it has none.
    void SetSelectedDb(TBkSqlite3DB* db);
    // The alias shown.
    QString DBAlias() const;

    // The user chose an entry: SelectedDb becomes its connection without
    // reselecting. Called by the list itself; windows react to
    // SelectedDbChanged.
    void jcbDatabaseChange();

    QComboBox* jcbDatabase() const { return fList; }
    QLabel* lblDatabase() const { return fLabel; }

signals:
    // The user picked a database in the list.
    void SelectedDbChanged(TBkSqlite3DB* db);

private:
    void Reselect();
    TBkSqlite3DB* ItemDb(int index) const;

    QLabel* fLabel = nullptr;
    QComboBox* fList = nullptr;
    QPointer<TBkSqlite3DB> fSelectedDb;
};
