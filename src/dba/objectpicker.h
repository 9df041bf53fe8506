// The two object trees of the import and extract wizards: the objects of a
// source on the left ("Available Objects"), the chosen ones on the right
// ("Selected Objects"), and the two buttons that move objects between them.
#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QToolButton;
class TBkSqlite3DB;
class TExplorerFrame;
class TNodeObject;
class TOdbcConnection;

class TObjectPicker : public QWidget {
    Q_OBJECT
public:
    explicit TObjectPicker(QWidget* parent = nullptr);

    TExplorerFrame* SrcExplorer() const { return fSource; }
    TExplorerFrame* DesExplorer() const { return fSelected; }
    // Moves the focused object, or every object of the focused folder, from
    // the available tree to the selected one (actLeft) or back (actRight).
    QAction* actLeft() const { return fLeft; }
    QAction* actRight() const { return fRight; }
    // Only objects of these kinds move; ODBC source tables move too when set.
    void SetMovesOdbcTables(bool value) { fMovesOdbcTables = value; }

    // Empties both trees.
    void Clear();
    // The available tree shows the database's tables, views, triggers and
    // indexes (user objects of the main schema); the selected tree an empty
    // database node of the same alias.
    void ShowDatabase(TBkSqlite3DB* database, const QString& alias);
    // The available tree shows the source's tables; the selected tree an
    // empty source node. Objects go into destination.
    void ShowOdbcSource(TOdbcConnection* source, TBkSqlite3DB* destination);
    // True when the selected tree holds an object.
    bool HasSelection() const;

    void MoveLeft();
    void MoveRight();

private:
    void Move(TExplorerFrame* from, TExplorerFrame* to);
    bool CanMove(TExplorerFrame* from) const;
    void UpdateActions();

    QLabel* fSourceLabel = nullptr;
    QLabel* fSelectedLabel = nullptr;
    TExplorerFrame* fSource = nullptr;
    TExplorerFrame* fSelected = nullptr;
    QAction* fLeft = nullptr;
    QAction* fRight = nullptr;
    bool fMovesOdbcTables = false;
};
