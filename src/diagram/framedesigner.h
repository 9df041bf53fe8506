// The designer frame: a diagram view with a toolbar and three context menus
// on which table shapes are placed and their fields linked.
//
// Link mode (the query builder): table rows have check boxes that add and
// remove query columns, a link may join two rows of one table, and each link
// carries a join kind and a comparison operator. Mapping mode (field mapping
// pages): one source and one destination table; every link joins a source row
// to a destination row and the frame keeps one mapping line per link,
// "destination row=source row", rows counted from 0.
#pragma once

#include "diagram/diagramview.h"
#include "diagram/ertable.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class TBkSqlite3DB;

// The query builder's column grid, as the frame's row check boxes use it.
class IQueryColumnGrid {
public:
    virtual ~IQueryColumnGrid() = default;
    virtual int ColCount() const = 0;
    virtual void Insert(int position, const QString& field, const QString& tableName,
                        const QString& alias) = 0;
    // The column of the field and table alias, or −1.
    virtual int FindColumn(const QString& field, const QString& alias) const = 0;
    virtual void RemoveColumn(int column) = 0;
    // Removes every column of the table alias.
    virtual void RemoveColumn4Tbl(const QString& alias) = 0;
    virtual void Refresh() = 0;
};

// The query builder's link options dialog.
class ILinkOptionsEditor {
public:
    virtual ~ILinkOptionsEditor() = default;
    // Shows the two sides and lets the user choose the comparison operator
    // and the join kind; true when confirmed.
    virtual bool EditLinkOptions(const QString& tableName1, const QString& fieldName1,
                                 const QString& tableName2, const QString& fieldName2, int& linkOpt,
                                 int& linkType) = 0;
};

// A column of a table: its name and its declared type (may be empty).
using TTableColumns = QList<QPair<QString, QString>>;

class TFrameDesigner : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDesigner(QWidget* parent = nullptr);
    ~TFrameDesigner() override;

    TDiagramView* dvDesigner = nullptr;
    // The tool bar: the Link button and the zoom box.
    QWidget* tlbDesign = nullptr;
    QComboBox* cbbZooming = nullptr;
    // The context menus of table and link shapes, made when the first shape
    // that shows one is placed.
    QMenu* pbTable();
    QMenu* pbLink();
    QMenu* pbView = nullptr;

    QAction* actLink = nullptr;
    QAction* actLinkOptions = nullptr;
    QAction* actCloseLink = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actUnSelect = nullptr;
    QAction* actUnlink = nullptr;
    QAction* actCloseTable = nullptr;
    QAction* actAutoLink = nullptr;
    QAction* actSelectAllView = nullptr;
    QAction* actUnSelectAllView = nullptr;
    QAction* actUp = nullptr;
    QAction* actDown = nullptr;
    QAction* actBringToFront = nullptr;
    QAction* actSendToBack = nullptr;
    QAction* actLock = nullptr;
    QAction* actUnlock = nullptr;

    // The connection whose key columns SetTableKeys reads (not owned).
    QPointer<TBkSqlite3DB> Database;
    // The builder's column grid and link options dialog (link mode; not owned).
    IQueryColumnGrid* ColumnGrid = nullptr;
    ILinkOptionsEditor* LinkOptionsEditor = nullptr;

    bool IsLink() const { return fIsLink; }
    // Mapping mode also turns off the Delete key.
    void SetIsLink(bool value);

    // Places a table at a client point of the view; the result is the placed
    // copy. Link mode gives its rows check boxes.
    TDiagramERTable* InsertTable(const QString& tableName, const QString& alias, const TTableColumns& fields,
                                 int x, int y);
    // Mapping mode: the source (alias "Source") or the destination table.
    TDiagramERTable* InsertTable(bool isSrcTable, const QString& tableName, const TTableColumns& fields,
                                 int x, int y);
    // Links row fld1 of tbl1 with row fld2 of tbl2 (mapping mode); the result
    // is the view's link template.
    TDiagramMappingLink* InsertMapLink(TDiagramERTable* tbl1, TDiagramERTable* tbl2, int fld1, int fld2);
    // Links the source and destination rows of equal names (ignoring case).
    void LinkAll();
    // Removes every link and every mapping line.
    void UnlinkAll();
    // Clears the mapping lines and the whole view.
    void ClearMappings();
    // The source row linked to a destination row, or −1.
    int FindMappingIndex(int desIndex) const;
    bool HasLink() const;
    const QStringList& MappingLines() const { return fMappings; }
    // Marks the primary-key and foreign-key rows of a table shape.
    void SetTableKeys(TDiagramERTable* table, const QString& databaseName, const QString& tableName);
    // Unticks a row of the last table shape of that name that has the field.
    void RemoveField(const QString& tableName, const QString& fieldName);

    TDiagramERTable* SourceTable() const { return fSrcTable; }
    TDiagramERTable* DestinationTable() const { return fDesTable; }

    // Re-evaluates which actions show in the current mode.
    void UpdateActions();

private:
    QAction* MakeAction(const char* caption, const char* category);
    QMenu* BuildMenu(const char* name, const QList<QAction*>& items);
    // The shape a context menu opened for, when it is still in the view.
    TCustomDiagram* PopupShape(QMenu* menu) const;
    TDiagramERTable* PopupTable() const;
    TDiagramMappingLink* PopupLink() const;

    void StartLink();
    void MappingLinkCheck(TCustomDiagram* sender, bool& cancel);
    void QueryLinkCheck(TCustomDiagram* sender, bool& cancel);
    // Reads the table and field names of a link's two ends; false when an end
    // is not on a table row.
    bool ReadLinkEnds(TDiagramMappingLink* link, int& startRow, int& endRow);
    bool EditLinkOptions(TDiagramMappingLink* link);
    void RowCheckClicked(TDiagramERTable* table, int itemIndex);
    void TableDestroyed(TCustomDiagram* table);
    void RemoveLinksOf(const TCustomDiagram* table);
    void SelectAllRows();
    void UnSelectAllRows();
    void CloseTable();
    void CloseLink();
    void ZoomPicked(int index);
    void ZoomEntered();
    void ZoomChanged();

    bool fIsLink = true;
    QStringList fMappings;
    QPointer<TDiagramERTable> fSrcTable;
    QPointer<TDiagramERTable> fDesTable;
    QTimer fUpdateTimer;
    QMenu* fTableMenu = nullptr;
    QMenu* fLinkMenu = nullptr;
};
