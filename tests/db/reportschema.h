// A generated schema for the schema report's tests and benchmark: tables of
// 13 columns, each with two indexes, a foreign key, a CHECK and a UNIQUE
// constraint, with a view and a trigger on every tenth table.
#pragma once

#include <QString>
#include <QStringList>

inline QString TableName(int index) {
    return QStringLiteral("t%1").arg(index, 3, 10, QLatin1Char('0'));
}

inline QString GeneratedSchema(int tables) {
    QStringList sql;
    sql << QStringLiteral("BEGIN;");
    for (int i = 0; i < tables; ++i) {
        const QString t = TableName(i);
        QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY"),
                            QStringLiteral("code%1 TEXT NOT NULL DEFAULT ''").arg(i)};
        for (int c = 1; c <= 10; ++c)
            columns << QStringLiteral("col%1_%2 %3").arg(i).arg(c).arg(c % 2 ? "INTEGER" : "TEXT");
        columns << QStringLiteral("parent%1 INTEGER REFERENCES %2(id) ON DELETE CASCADE")
                       .arg(i)
                       .arg(TableName(i == 0 ? 0 : i - 1));
        columns << QStringLiteral("CHECK(col%1_1 >= 0)").arg(i)
                << QStringLiteral("UNIQUE(code%1, col%1_2)").arg(i);
        sql << QStringLiteral("CREATE TABLE %1(%2);").arg(t, columns.join(QStringLiteral(", ")));
        sql << QStringLiteral("CREATE INDEX ix_%1_a ON %1(col%2_3);").arg(t).arg(i);
        sql << QStringLiteral("CREATE INDEX ix_%1_b ON %1(col%2_4 DESC, col%2_5);").arg(t).arg(i);
        if (i % 10 == 0) {
            sql << QStringLiteral("CREATE VIEW v_%1 AS SELECT id, code%2 FROM %1;").arg(t).arg(i);
            sql << QStringLiteral("CREATE TRIGGER tr_%1 AFTER INSERT ON %1 BEGIN SELECT 1; END;").arg(t);
        }
    }
    sql << QStringLiteral("COMMIT;");
    return sql.join(u'\n');
}
