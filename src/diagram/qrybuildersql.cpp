#include "qrybuildersql.h"

#include "components/sqlitemonitor.h"
#include "db/nodeobject.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr int kMaxLineLength = 70;

// The names of the tables as the statement refers to them. With aliases each
// alias is one table instance (a table placed twice has two aliases); without
// them each schema and name is one.
class TTableRefs {
public:
    TTableRefs(const QList<TQBTable>& tables, bool useTableAliases)
        : fTables(tables), fUseAliases(useTableAliases) {
        QHash<QString, int> seen;
        for (int i = 0; i < tables.size(); ++i) {
            const QString key = Key(tables.at(i));
            auto found = seen.constFind(key);
            if (found == seen.constEnd()) {
                found = seen.insert(key, fFirst.size());
                fFirst.push_back(i);
            }
            fInstanceOf.push_back(found.value());
        }
    }

    int InstanceCount() const { return static_cast<int>(fFirst.size()); }
    // The instance of a table position, or -1 when there is no such table.
    int InstanceOf(int table) const {
        return table >= 0 && table < static_cast<int>(fInstanceOf.size()) ? fInstanceOf[table] : -1;
    }
    // The instance that a grid column names by its alias (or its table), or -1.
    int InstanceOfColumn(const TQBColumn& column) const {
        for (int i = 0; i < fTables.size(); ++i) {
            const TQBTable& table = fTables.at(i);
            if (fUseAliases ? table.Alias == column.Alias
                            : table.Alias == column.Alias || table.Name == column.Table)
                return fInstanceOf[i];
        }
        return -1;
    }
    // How a column qualifier or a condition names the instance.
    QString Ref(int instance) const {
        const TQBTable& table = fTables.at(fFirst[instance]);
        return fUseAliases ? QuoteIdentifier(table.Alias) : QualifiedObjectName(table.Name, table.Schema);
    }
    // The instance's FROM entry.
    QString Entry(int instance) const {
        const TQBTable& table = fTables.at(fFirst[instance]);
        const QString name = QualifiedObjectName(table.Name, table.Schema);
        return fUseAliases ? name + u' ' + QuoteIdentifier(table.Alias) : name;
    }

private:
    QString Key(const TQBTable& table) const {
        // Aliases compare without case, as the engine compares names.
        if (fUseAliases) return table.Alias.toCaseFolded();
        return table.Schema.toCaseFolded() + u'\n' + table.Name.toCaseFolded();
    }

    const QList<TQBTable>& fTables;
    bool fUseAliases;
    std::vector<int> fFirst;      // instance -> its first table position
    std::vector<int> fInstanceOf; // table position -> instance
};

QString FieldRef(const QString& qualifier, const QString& field) {
    return qualifier + u'.' + (field == u"*" ? field : QuoteIdentifier(field));
}

// A usable link: both ends name a table instance.
struct TLinkEnds {
    int Link;
    int Instance1;
    int Instance2;
};

// One join of a chain: the joined instance, the join word and the conditions of its ON.
struct TJoin {
    int Instance;
    QString Word;
    QStringList Conditions;
};

// Chains one connected group of outer links, starting at the given instance.
// Every link is added where its preserved side is already in the chain (either
// side for a full join); a link whose two sides are both in it already adds its
// condition to the ON of the later of the two. False when some link cannot be
// placed so.
bool ChainFrom(int start, const std::vector<TLinkEnds>& group, const QList<TQBLink>& links,
               const std::function<QString(const TLinkEnds&)>& condition, std::vector<TJoin>& joins) {
    joins.clear();
    QHash<int, int> joinOf; // instance -> its join (-1 for the start)
    joinOf.insert(start, -1);
    std::vector<bool> placed(group.size(), false);
    for (std::size_t done = 0; done < group.size();) {
        bool progress = false;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (placed[i]) continue;
            const TLinkEnds& ends = group[i];
            const int type = links.at(ends.Link).LinkType;
            // The preserved and the null-supplying side; a right outer link
            // preserves its second table.
            const int preserved = type == qltRightOuter ? ends.Instance2 : ends.Instance1;
            const int other = type == qltRightOuter ? ends.Instance1 : ends.Instance2;
            const bool hasPreserved = joinOf.contains(preserved);
            const bool hasOther = joinOf.contains(other);
            if (hasPreserved && hasOther) {
                const int later = std::max(joinOf.value(preserved), joinOf.value(other));
                joins[later].Conditions << condition(ends);
            } else if (hasPreserved || (type == qltFullOuter && hasOther)) {
                const int joined = hasPreserved ? other : preserved;
                joinOf.insert(joined, static_cast<int>(joins.size()));
                joins.push_back({joined,
                                 type == qltFullOuter ? QStringLiteral(" FULL OUTER JOIN ")
                                                      : QStringLiteral(" LEFT OUTER JOIN "),
                                 {condition(ends)}});
            } else {
                continue;
            }
            placed[i] = true;
            ++done;
            progress = true;
        }
        if (!progress) return false;
    }
    return true;
}

void AddClause(QStringList& lines, const QString& head, const QStringList& items, const QString& separator) {
    QString line = head;
    for (int i = 0; i < items.size(); ++i) {
        const bool last = i == items.size() - 1;
        line += items.at(i);
        if (!last) line += separator;
        if (line.size() > kMaxLineLength || last) {
            lines << line;
            line = QStringLiteral("  ");
        }
    }
}

} // namespace

QString LinkOperator(int linkOpt) {
    static const char* const kOperators[] = {"=", "<", ">", "<=", ">=", "<>"};
    if (linkOpt < 0 || linkOpt >= static_cast<int>(std::size(kOperators))) linkOpt = 0;
    return QString::fromLatin1(kOperators[linkOpt]);
}

TQBAssembleResult AssembleQueryParts(const QList<TQBColumn>& columns, const QList<TQBTable>& tables,
                                     const QList<TQBLink>& links, bool useTableAliases,
                                     TQBStatementParts& parts) {
    parts.Clear();
    if (columns.isEmpty()) return TQBAssembleResult::NoColumns;
    const TTableRefs refs(tables, useTableAliases);
    auto qualifier = [&](const TQBColumn& column) {
        const int instance = refs.InstanceOfColumn(column);
        if (instance >= 0) return refs.Ref(instance);
        return useTableAliases ? QuoteIdentifier(column.Alias) : QualifiedObjectName(column.Table, QString());
    };

    // The select list.
    for (const TQBColumn& column : columns) {
        if (column.Show != u"Show") continue;
        parts.SQLcolumns << FieldRef(qualifier(column), column.Field);
        parts.SQLcolumns_func << column.Function.toUpper();
        parts.SQLcolumns_table << (useTableAliases ? column.Alias : column.Table);
    }
    if (parts.SQLcolumns.isEmpty()) return TQBAssembleResult::NoColumns;

    // The links whose two tables are there.
    std::vector<TLinkEnds> outer;
    std::vector<TLinkEnds> inner;
    for (int i = 0; i < links.size(); ++i) {
        const TQBLink& link = links.at(i);
        const TLinkEnds ends{i, refs.InstanceOf(link.Table1), refs.InstanceOf(link.Table2)};
        if (ends.Instance1 < 0 || ends.Instance2 < 0) continue;
        const bool isOuter =
            link.LinkType == qltLeftOuter || link.LinkType == qltRightOuter || link.LinkType == qltFullOuter;
        // A link between two fields of one table instance joins nothing: it
        // can only filter the rows.
        if (isOuter && ends.Instance1 != ends.Instance2)
            outer.push_back(ends);
        else
            inner.push_back(ends);
    }
    auto condition = [&](const TLinkEnds& ends) {
        const TQBLink& link = links.at(ends.Link);
        return FieldRef(refs.Ref(ends.Instance1), link.Field1) + LinkOperator(link.LinkOpt) +
               FieldRef(refs.Ref(ends.Instance2), link.Field2);
    };

    // The outer links, grouped by the tables they share: one FROM entry per group.
    std::vector<int> group(refs.InstanceCount());
    std::iota(group.begin(), group.end(), 0);
    std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
    for (const TLinkEnds& ends : outer)
        group[root(ends.Instance1)] = root(ends.Instance2);
    std::vector<bool> inChain(refs.InstanceCount(), false);
    std::vector<bool> groupDone(refs.InstanceCount(), false);
    for (const TLinkEnds& first : outer) {
        const int id = root(first.Instance1);
        if (groupDone[id]) continue;
        groupDone[id] = true;
        std::vector<TLinkEnds> members;
        std::vector<int> starts;
        for (const TLinkEnds& ends : outer) {
            if (root(ends.Instance1) != id) continue;
            members.push_back(ends);
            for (int instance : {ends.Instance1, ends.Instance2})
                if (std::find(starts.begin(), starts.end(), instance) == starts.end())
                    starts.push_back(instance);
        }
        // The first link's preserved table leads, when the links allow it.
        if (links.at(first.Link).LinkType == qltRightOuter) std::swap(starts[0], starts[1]);
        std::vector<TJoin> joins;
        const auto start = std::find_if(starts.begin(), starts.end(), [&](int candidate) {
            return ChainFrom(candidate, members, links, condition, joins);
        });
        if (start == starts.end()) return TQBAssembleResult::OuterLinksUnordered;
        QString entry = refs.Entry(*start);
        inChain[*start] = true;
        for (const TJoin& join : joins) {
            entry += join.Word + refs.Entry(join.Instance) + QStringLiteral(" ON ") +
                     join.Conditions.join(QStringLiteral(" AND "));
            inChain[join.Instance] = true;
        }
        parts.SQLfrom << entry;
    }
    // Every other table stands on its own.
    for (int instance = 0; instance < refs.InstanceCount(); ++instance)
        if (!inChain[instance]) parts.SQLfrom << refs.Entry(instance);

    for (const TLinkEnds& ends : inner)
        parts.SQLwhere << condition(ends);

    for (const TQBColumn& column : columns)
        if (!column.Group.isEmpty()) parts.SQLgroupby << FieldRef(qualifier(column), column.Field);

    int shown = 0;
    for (const TQBColumn& column : columns) {
        if (column.Show == u"Show") ++shown;
        if (column.Sort.isEmpty()) continue;
        QString item = FieldRef(qualifier(column), column.Field);
        if (!column.Function.isEmpty()) {
            // A shown aggregate is ordered by its result column; a hidden one
            // has no result column and is ordered by its expression.
            item = column.Show == u"Show" ? QString::number(shown)
                                          : column.Function.toUpper() + u'(' + item + u')';
        }
        if (column.Sort == u"Desc") item += QStringLiteral(" DESC");
        parts.SQLorderby << item;
    }
    return TQBAssembleResult::Ok;
}

QString GenerateQuerySql(const TQBStatementParts& parts) {
    QStringList select;
    for (int i = 0; i < parts.SQLcolumns.size(); ++i) {
        const QString function = i < parts.SQLcolumns_func.size() ? parts.SQLcolumns_func.at(i) : QString();
        select << (function.isEmpty() ? parts.SQLcolumns.at(i)
                                      : function + u'(' + parts.SQLcolumns.at(i) + u')');
    }
    const QString comma = QStringLiteral(", ");
    QStringList lines;
    AddClause(lines, QStringLiteral("SELECT  "), select, comma);
    AddClause(lines, QStringLiteral("FROM  "), parts.SQLfrom, comma);
    AddClause(lines, QStringLiteral("WHERE  "), parts.SQLwhere, QStringLiteral(" AND "));
    AddClause(lines, QStringLiteral("GROUP BY  "), parts.SQLgroupby, comma);
    AddClause(lines, QStringLiteral("ORDER BY  "), parts.SQLorderby, comma);
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}
