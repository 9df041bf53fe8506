// The query builder's SELECT statement, assembled from plain records: the
// columns of the builder's column grid, the tables on the designer (schema,
// name, alias) and the links between their fields. No windows, no engine.
//
// Every name is written as stored and quoted (QuoteIdentifier); tables are
// qualified with their schema (QualifiedObjectName); "*" stays bare ([A].*).
// Inner links become conditions in WHERE. Outer links that share a table are
// chained into one FROM entry; a right outer link is written as a left outer
// join with its two sides swapped, which every engine version understands.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One query column: the cells of a column of the builder's grid.
struct TQBColumn {
    QString Field;
    QString Table;
    QString Alias;
    QString Show;     // "Show" or empty
    QString Sort;     // empty, "Asc" or "Desc"
    QString Function; // empty, "Avg", "Count", "Max", "Min" or "Sum"
    QString Group;    // "Group" or empty
};

// A table or view placed on the designer.
struct TQBTable {
    QString Schema; // the database name: "main", "temp" or an attached alias
    QString Name;   // as stored
    QString Alias;
};

// The join kinds of a link, as the link options dialog lists them.
enum TQBLinkType { qltInner = 0, qltLeftOuter = 1, qltRightOuter = 2, qltFullOuter = 3 };

// A link between a field of one table and a field of another (or the same).
struct TQBLink {
    int Table1 = -1; // position in the table list; -1 when the table is gone
    int Table2 = -1;
    QString Field1;
    QString Field2;
    int LinkType = qltInner;
    int LinkOpt = 0; // "=", "<", ">", "<=", ">=", "<>"
};

// The parts of the statement, one entry per item.
struct TQBStatementParts {
    QStringList SQLcolumns;
    QStringList SQLcolumns_table;
    QStringList SQLcolumns_func;
    QStringList SQLfrom;
    QStringList SQLwhere;
    QStringList SQLgroupby;
    QStringList SQLorderby;

    void Clear() { *this = TQBStatementParts(); }
};

enum class TQBAssembleResult {
    Ok,
    // No column in the grid, or none of them shown.
    NoColumns,
    // The outer links of some tables cannot be written as one chain of joins
    // in which each joined table hangs on a table already in the chain.
    OuterLinksUnordered,
};

// The comparison operator of a link's operator index; "=" for an index out of range.
QString LinkOperator(int linkOpt);

// Fills the statement parts from the grid's columns, the tables and the links.
// Links whose tables are not both in the list are skipped.
TQBAssembleResult AssembleQueryParts(const QList<TQBColumn>& columns, const QList<TQBTable>& tables,
                                     const QList<TQBLink>& links, bool useTableAliases,
                                     TQBStatementParts& parts);

// The statement's lines, each ended by CR LF. A line is flushed once it passes
// 70 characters or its clause ends; the next line of a clause starts with two
// blanks. Clauses without entries write nothing.
QString GenerateQuerySql(const TQBStatementParts& parts);
