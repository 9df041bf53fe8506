/*
 * Walks the syntax tree of parsed SQL and writes it back as formatted text. FormatSql parses,
 * hands the tree to a TFormat walker and replaces the caller's text when neither side counted an
 * error. A rule that takes a node reads that node's children with its own Cursor; a rule that
 * takes a Cursor reads on in its caller's list and leaves the rest there. Text is written while
 * nodes are read, so the order of calls is the order of the output. A child that does not fit
 * throws ETreeMismatch, which Walk counts.
 */
#include "parser/format.h"

#include "parser/sqlparse.h"
#include "parser/vocabulary.h"

namespace sqlparse {

using namespace recognizer;

namespace {

// A node where the rule that meets it expects another: the statement is
// counted as an error and the walk goes on with the next one.
struct ETreeMismatch {};

bool IsName(int type) {
    return NameStartSet().Member(type);
}

bool IsId(int type) {
    return IdStartSet().Member(type);
}

bool IsIds(int type) {
    return IdsStartSet().Member(type);
}

bool IsJoinKeyword(int type) {
    return JoinKeywordSet().Member(type);
}

// Operators that binary_op writes as symbols with OutOp. Word operators such as AND, IS or LIKE
// are missing here because binary_op handles them before it asks.
bool IsBinaryOperator(int type) {
    switch (type) {
    case LESS_THAN:
    case GT:
    case GE:
    case LE:
    case EQ:
    case NOT_EQ:
    case BITAND:
    case BITOR:
    case LSHIFT:
    case RSHIFT:
    case PLUS:
    case MINUS:
    case STAR:
    case SLASH:
    case REM:
    case CONCAT:
        return true;
    default:
        return false;
    }
}

// A sign counts as a start because the tree keeps it as a node of its own before the digits.
bool IsNumberStart(int type) {
    return type == INT || type == TFLOAT || type == PLUS || type == MINUS;
}

} // namespace

// The children of one node, read from left to right.
class TFormat::Cursor {
public:
    // A null parent reads like a node without children.
    explicit Cursor(const Node& parent) : parent_(parent), n_(parent ? parent->getChildCount() : 0) {}

    // Looks ahead without reading; k = 1 is the next child. Past the last child it gives kEOF and
    // does not throw, so rules can test with At() without asking Done() first. Peek and Next do
    // throw there.
    int LA(int k = 1) const {
        const int i = i_ + k - 1;
        return i < n_ ? parent_->getChild(i)->getType() : kEOF;
    }
    bool At(int type) const { return LA() == type; }
    bool Done() const { return i_ >= n_; }
    // The next child, not read yet.
    Node Peek() const {
        if (i_ >= n_) throw ETreeMismatch();
        return parent_->getChild(i_);
    }
    Node Next() {
        if (i_ >= n_) throw ETreeMismatch();
        return parent_->getChild(i_++);
    }
    Node Match(int type) {
        if (LA() != type) throw ETreeMismatch();
        return Next();
    }
    Node MatchName() {
        if (!IsName(LA())) throw ETreeMismatch();
        return Next();
    }
    // Every child has been read.
    void End() const {
        // Rules call this last: a child left unread would be missing from the output, so it counts
        // as a mismatch.
        if (i_ < n_) throw ETreeMismatch();
    }

private:
    Node parent_;
    int n_;
    int i_ = 0;
};

bool TFormat::CommaBefore(const Node& node) {
    const auto& tokens = input->getTokenStream();
    if (!tokens) return true;
    for (int i = node->getTokenStartIndex() - 1; i >= 0; --i) {
        const auto token = tokens->get(i);
        if (token && token->GetChannel() == recognizer::kDefaultChannel) return token->GetType() == COMMA;
    }
    return false;
}

bool TFormat::IgnoredToken(int type) const {
    return type == LP || type == RP || type == COMMA || type == SPACE;
}

bool TFormat::EndsStatement(int type) const {
    return type == SEMI || type == kEOF;
}

bool TFormat::CommentToken(int type) const {
    return type == SL_COMMENT || type == ML_COMMENT;
}

void TFormat::Walk(const std::function<void()>& rule) {
    // Catches the mismatch alone; other exceptions go on to FormatSql. The text written before the
    // mismatch stays in the output, and the error count is what makes FormatSql discard it.
    try {
        rule();
    } catch (const ETreeMismatch&) {
        ++FErrors;
    }
}

// ---- Script and statements ----

void TFormat::sql_script() {
    // Comments before the first statement go out before any node is visited, and those still
    // unwritten follow at the end, so a script of comments alone keeps them.
    OutLeadingComments(0);
    Node root = input ? input->GetTreeSource() : Node();
    std::vector<Node> statements;
    // A nil root is a list without a node of its own, one child per statement; any other root is
    // itself the single statement.
    if (root && root->isNil()) {
        for (int i = 0; i < root->getChildCount(); ++i)
            statements.push_back(root->getChild(i));
    } else if (root) {
        statements.push_back(root);
    }
    for (const Node& stmt : statements) {
        if (stmt->getType() == kEOF) continue;
        Walk([&] { sql_stmt(stmt); });
        // Runs after a mismatch too, as Walk has already caught it.
        OutStatementEnd();
        OutNewline();
    }
    OutRemainingComments();
}

void TFormat::trigger_action() {
    Node root = input ? input->GetTreeSource() : Node();
    Walk([&] {
        if (root && root->isNil()) {
            Cursor c(root);
            trigger_action(c.Match(TRIGGER_ACTION_DEF));
            while (c.At(kEOF))
                c.Next();
            c.End();
        } else if (root) {
            trigger_action(root);
        } else {
            throw ETreeMismatch();
        }
    });
    OutRemainingComments();
}

void TFormat::sql_stmt(const Node& stmt) {
    if (stmt->getType() != SQL_STMT_DEF) throw ETreeMismatch();
    Cursor c(stmt);
    if (c.At(T_EXPLAIN)) {
        // EXPLAIN is a sibling of the statement it explains, not its parent. QUERY PLAN, when
        // present, hangs below EXPLAIN and must come as a pair.
        Node explain = c.Next();
        OutKW(explain);
        Cursor e(explain);
        if (!e.Done()) {
            Node query = e.Match(T_QUERY);
            Node plan = e.Match(T_PLAN);
            OutKW(query);
            OutKW(plan);
        }
        e.End();
        Indent();
        sub_sql_stmt(c);
        Unindent();
    } else {
        sub_sql_stmt(c);
    }
    c.End();
}

void TFormat::sub_sql_stmt(Cursor& c) {
    Node s = c.Next();
    switch (s->getType()) {
    case SELECT_STMT_DEF:
        select_stmt(s);
        break;
    case INSERT_STMT_DEF: {
        Cursor ic(s);
        insert_stmt(ic);
        ic.End();
        break;
    }
    case UPDATE_STMT_DEF: {
        Cursor uc(s);
        update_stmt(uc.Match(T_UPDATE));
        uc.End();
        break;
    }
    case DELETE_STMT_DEF: {
        Cursor dc(s);
        delete_stmt(dc.Match(T_DELETE));
        dc.End();
        break;
    }
    case CREATE_INDEX_DEF:
    case CREATE_VIEW_DEF:
    case CREATE_TRIGGER_DEF:
    case CREATE_VIRTUAL_DEF:
    case CREATE_TABLE_DEF:
        create_stmt(s);
        break;
    case T_PRAGMA:
        pragma_stmt(s);
        break;
    case T_DROP:
        drop_stmt(s);
        break;
    case T_VACUUM: {
        OutKW(s);
        Cursor vc(s);
        if (IsName(vc.LA())) OutId(vc.Next());
        vc.End();
        break;
    }
    case T_ALTER:
        alter_stmt(s);
        break;
    case T_REINDEX:
    case T_ANALYZE: {
        OutKW(s);
        Cursor rc(s);
        // The name is optional: REINDEX and ANALYZE may stand alone.
        if (rc.At(DBNAME_DEF)) dbname(rc.Next());
        rc.End();
        break;
    }
    case T_ATTACH:
    case T_DETACH:
        attach_stmt(s);
        break;
    case T_BEGIN:
    case T_END:
    case T_COMMIT:
    case T_ROLLBACK:
    case T_SAVEPOINT:
    case T_RELEASE:
        sql_transaction_stmt(s);
        break;
    default:
        throw ETreeMismatch();
    }
}

// ---- SELECT ----

void TFormat::select_stmt(const Node& node) {
    // The children are a flat row: an optional WITH part, a select, then pairs of a set operator
    // and another select. "a UNION ALL b EXCEPT c" takes two rounds of the loop; ALL is a child of
    // UNION, so it is read with a separate cursor.
    if (node->getType() != SELECT_STMT_DEF) throw ETreeMismatch();
    Cursor c(node);
    if (c.At(T_WITH)) with_stmt(c);
    oneselect(c);
    while (c.At(T_UNION) || c.At(T_EXCEPT) || c.At(T_INTERSECT)) {
        OutNewline();
        Node op = c.Next();
        OutKW(op);
        Cursor oc(op);
        if (oc.At(T_ALL)) OutKW(oc.Next());
        oc.End();
        OutNewline();
        oneselect(c);
    }
    c.End();
}

void TFormat::oneselect(Cursor& c) {
    // A VALUES list can stand wherever a SELECT can, which is how INSERT ... VALUES is written as
    // well.
    if (c.At(T_VALUES)) {
        values_stmt(c);
        return;
    }
    Node select = c.Match(T_SELECT);
    OutKW(select);
    Cursor s(select);
    // The clauses are children of the SELECT node and are tested in the order SQL gives them. One
    // in another place stays unread, and s.End() rejects it.
    if (s.At(T_DISTINCT) || s.At(T_ALL)) OutKW(s.Next());
    selcollist(s);
    if (s.At(T_FROM)) from(s.Next());
    if (s.At(T_WHERE)) where_opt(s.Next());
    if (s.At(T_GROUP)) {
        Node group = s.Next();
        Cursor g(group);
        Node by = g.Match(T_BY);
        OutNewline();
        OutKW(group);
        OutKW(by);
        Indent();
        exprlist(g);
        Unindent();
        g.End();
    }
    if (s.At(T_HAVING)) {
        Node having = s.Next();
        Cursor h(having);
        OutNewline();
        OutKW(having);
        Indent();
        expr_opt(h.Match(EXPR_DEF));
        Unindent();
        h.End();
    }
    orderby_opt(s);
    if (s.At(T_LIMIT)) limit_opt(s.Next());
    s.End();
}

void TFormat::selcollist(Cursor& c) {
    Indent();
    // The tree does not keep the commas of this list, so they are written between items. The
    // counter is local, so a nested list starts its own count at 0.
    int commas = 0;
    bool first = true;
    while (c.At(EXPR_DEF) || c.At(STAR_DEF) || c.At(STAR)) {
        if (!first) OutComma(commas);
        first = false;
        Node item = c.Next();
        if (item->getType() == STAR_DEF) {
            Cursor sc(item);
            OutId(sc.MatchName(), false);
            // The name and ".*" are written whether or not the tree holds nodes for the dot and
            // the star.
            if (sc.At(DOT)) sc.Next();
            if (sc.At(STAR)) sc.Next();
            sc.End();
            Output(u".*");
        } else if (item->getType() == STAR) {
            OutId(item);
        } else {
            expr_opt(item);
            // The alias is the expression's next sibling, not its child, so it has to be read
            // before the loop looks for another item.
            sub_select_as(c);
        }
    }
    if (first) throw ETreeMismatch();
    Unindent();
}

void TFormat::sub_select_as(Cursor& c) {
    // After AS any name will do; without it the narrower IsIds set decides, since a keyword that
    // starts the next clause must not be taken for an alias. With neither, nothing is written.
    if (c.At(T_AS)) {
        OutKW(c.Next());
        OutId(c.MatchName());
    } else if (IsIds(c.LA())) {
        OutId(c.Next());
    }
}

void TFormat::from(const Node& node) {
    OutNewline();
    OutKW(node);
    Indent();
    Cursor c(node);
    seltablist(c);
    c.End();
    Unindent();
}

void TFormat::seltablist(Cursor& c) {
    // Unlike in most lists here, the comma between sources is a node, because it is one of the
    // join operators. ON and USING belong to the right-hand source and are read by seltabitem.
    seltabitem(c);
    while (IsJoinKeyword(c.LA()) || c.At(T_JOIN) || c.At(COMMA)) {
        joinop(c);
        OutNewline();
        seltabitem(c);
    }
}

void TFormat::joinop(Cursor& c) {
    if (c.At(COMMA)) {
        OutOp(c.Next());
        return;
    }
    if (IsJoinKeyword(c.LA())) {
        OutKW(c.Next());
        // Up to two more words may stand between the first keyword and JOIN, and they are read as
        // names. "NATURAL LEFT OUTER JOIN" uses both rounds, "LEFT JOIN" none. A third word fails
        // at Match(T_JOIN).
        for (int names = 0; names < 2 && !c.At(T_JOIN); ++names)
            OutId(c.MatchName());
    }
    OutKW(c.Match(T_JOIN));
}

void TFormat::seltabitem(Cursor& c) {
    if (c.At(DBNAME_DEF)) {
        dbname(c.Next());
        if (c.At(LP) || c.At(EXPR_DEF)) {
            // Arguments of a table-valued function may come with or without nodes for their
            // parentheses; the output has them either way. LP followed at once by RP is an empty
            // list, as in f().
            const bool parenthesis = c.At(LP);
            if (parenthesis) c.Next();
            OutLP();
            if (!parenthesis || !c.At(RP)) exprlist(c);
            if (parenthesis) c.Match(RP);
            OutRP();
        }
        // INDEXED is an alias unless BY follows: then the source has no alias.
        if (!(c.At(T_INDEXED) && c.LA(2) == T_BY)) sub_select_as(c);
        if (c.At(T_INDEXED) || c.At(T_NOT)) indexed_opt(c);
    } else {
        c.Match(LP);
        OutLP();
        // A parenthesis holds either a subquery or a nested join; the join goes back through
        // seltablist and may nest further.
        if (c.At(SELECT_STMT_DEF))
            select_stmt(c.Next());
        else
            seltablist(c);
        c.Match(RP);
        OutRP();
        sub_select_as(c);
    }
    // Tested for both kinds of source, after the alias, because the condition follows the complete
    // source in the text.
    if (c.At(T_ON)) {
        Node on = c.Next();
        OutKW(on);
        Cursor oc(on);
        expr_opt(oc.Match(EXPR_DEF));
        oc.End();
    }
    if (c.At(T_USING)) {
        Node usingNode = c.Next();
        OutKW(usingNode);
        Cursor uc(usingNode);
        Indent();
        inscollist_opt(uc.Match(INSCOLLIST_OPT_DEF));
        Unindent();
        uc.End();
    }
}

void TFormat::orderby_opt(Cursor& c) {
    // Does nothing without ORDER, so callers need no test of their own.
    if (!c.At(T_ORDER)) return;
    Node order = c.Next();
    Cursor o(order);
    Node by = o.Match(T_BY);
    OutNewline();
    OutKW(order);
    OutKW(by);
    Indent();
    int commas = 0;
    bool first = true;
    while (o.At(EXPR_DEF)) {
        if (!first) OutComma(commas);
        first = false;
        expr_opt(o.Next());
        // The direction is a sibling after its expression and must be read before the next round
        // looks for EXPR_DEF.
        if (o.At(T_ASC) || o.At(T_DESC)) OutKW(o.Next());
    }
    // ORDER BY with no term at all is a mismatch.
    if (first) throw ETreeMismatch();
    Unindent();
    o.End();
}

void TFormat::limit_opt(const Node& node) {
    OutNewline();
    OutKW(node);
    Indent();
    Cursor c(node);
    expr_opt(c.Match(EXPR_DEF));
    // Both forms are written as typed. The numbers keep their order, which matters because SQLite
    // reads "LIMIT 5, 10" as offset 5 and count 10, the reverse of "LIMIT 5 OFFSET 10".
    if (c.At(T_OFFSET) || c.At(COMMA)) {
        OutKW(c.Next());
        expr_opt(c.Match(EXPR_DEF));
    }
    c.End();
    Unindent();
}

void TFormat::with_stmt(Cursor& c) {
    // The WITH node stands for the keyword alone; the tables are its siblings, so they are read
    // from the caller's cursor. That leaves the cursor at the main statement.
    OutKW(c.Match(T_WITH));
    if (c.At(T_RECURSIVE)) OutKW(c.Next());
    OutNewline();
    // Runs once without a comma and again for each comma node: "WITH a AS (...), b AS (...)" takes
    // two rounds.
    for (bool first = true; first || c.At(COMMA); first = false) {
        if (!first) {
            OutOp(c.Next());
            OutNewline();
        }
        Node name = c.MatchName();
        Indent();
        OutId(name);
        if (c.At(IDXLIST_DEF)) eidlist_opt(c.Next());
        OutKW(c.Match(T_AS));
        c.Match(LP);
        OutLP();
        select_stmt(c.Match(SELECT_STMT_DEF));
        c.Match(RP);
        OutRP();
        Unindent();
    }
    // Puts the statement that uses these tables on a new line.
    OutNewline();
}

void TFormat::values_stmt(Cursor& c) {
    OutKW(c.Match(T_VALUES));
    Indent();
    int commas = 0;
    // One ITEMLIST_DEF is one row: "VALUES (1, 2), (3, 4)" has two. The first round matches
    // without a test, so a list without rows is a mismatch. Parentheses and commas are not in the
    // tree and are added here.
    for (bool first = true; first || c.At(ITEMLIST_DEF); first = false) {
        if (!first) OutComma(commas);
        OutLP();
        itemlist(c.Match(ITEMLIST_DEF));
        OutRP();
    }
    Unindent();
}

void TFormat::exprlist(Cursor& c) {
    int commas = 0;
    // Needs at least one expression. It stops at the first child of another type and leaves it to
    // the caller, for example the RP after function arguments.
    expr_opt(c.Match(EXPR_DEF));
    while (c.At(EXPR_DEF)) {
        OutComma(commas);
        expr_opt(c.Next());
    }
}

// ---- INSERT, UPDATE, DELETE ----

void TFormat::delete_stmt(const Node& node) {
    Cursor c(node);
    // WITH is a child of DELETE but precedes it in the text, so it is written before the node's
    // own keyword. update_stmt does the same.
    if (c.At(T_WITH)) with_stmt(c);
    Node fromNode = c.Match(T_FROM);
    OutKW(node);
    OutKW(fromNode);
    dbname(c.Match(DBNAME_DEF));
    if (c.At(T_NOT) || c.At(T_INDEXED)) indexed_opt(c);
    if (c.At(T_WHERE)) where_opt(c.Next());
    orderby_opt(c);
    if (c.At(T_LIMIT)) limit_opt(c.Next());
    c.End();
}

void TFormat::where_opt(const Node& node) {
    // Serves SELECT, UPDATE, DELETE, partial indexes and the commands in a trigger. The condition
    // starts one level deeper than the keyword.
    OutNewline();
    OutKW(node);
    Indent();
    Cursor c(node);
    expr_opt(c.Match(EXPR_DEF));
    c.End();
    Unindent();
}

void TFormat::insert_stmt(Cursor& c) {
    if (c.At(T_WITH)) with_stmt(c);
    insert_cmd(c);
    OutKW(c.Match(T_INTO));
    dbname(c.Match(DBNAME_DEF));
    if (c.At(INSCOLLIST_OPT_DEF)) {
        Indent();
        inscollist_opt(c.Next());
        Unindent();
    }
    OutNewline();
    // Rows given with VALUES come this way too, as oneselect accepts them. The other branch is
    // DEFAULT VALUES.
    if (c.At(SELECT_STMT_DEF)) {
        select_stmt(c.Next());
    } else {
        OutKW(c.Match(T_DEFAULT));
        OutKW(c.Match(T_VALUES));
    }
}

void TFormat::insert_cmd(Cursor& c) {
    // REPLACE stands for the whole command and takes no OR clause.
    if (c.At(T_REPLACE)) {
        OutKW(c.Next());
        return;
    }
    OutKW(c.Match(T_INSERT));
    if (c.At(T_OR)) orconf(c);
}

void TFormat::orconf(Cursor& c) {
    Node orNode = c.Match(T_OR);
    // The action is checked before anything is written, so the clause goes out whole or not at
    // all.
    switch (c.LA()) {
    case T_ROLLBACK:
    case T_ABORT:
    case T_FAIL:
    case T_IGNORE:
    case T_REPLACE:
        break;
    default:
        throw ETreeMismatch();
    }
    Node resolve = c.Next();
    OutKW(orNode);
    OutKW(resolve);
}

void TFormat::update_stmt(const Node& node) {
    Cursor c(node);
    if (c.At(T_WITH)) with_stmt(c);
    OutKW(node);
    if (c.At(T_OR)) orconf(c);
    dbname(c.Match(DBNAME_DEF));
    if (c.At(T_NOT) || c.At(T_INDEXED)) indexed_opt(c);
    // SET begins a new line, and its assignments are one level deeper than the keyword.
    Node set = c.Match(T_SET);
    OutNewline();
    OutKW(set);
    Indent();
    setlist(c.Match(SETLIST_DEF));
    Unindent();
    if (c.At(T_WHERE)) where_opt(c.Next());
    orderby_opt(c);
    if (c.At(T_LIMIT)) limit_opt(c.Next());
    c.End();
}

void TFormat::indexed_opt(Cursor& c) {
    // Callers have seen INDEXED or NOT before they call, so anything else is a mismatch. The nodes
    // of either form are matched before the first is written.
    if (c.At(T_INDEXED)) {
        Node indexed = c.Next();
        Node by = c.Match(T_BY);
        Node name = c.MatchName();
        OutKW(indexed);
        OutKW(by);
        OutId(name);
    } else {
        Node notNode = c.Match(T_NOT);
        Node indexed = c.Match(T_INDEXED);
        OutKW(notNode);
        OutKW(indexed);
    }
}

void TFormat::setlist(const Node& node) {
    Cursor c(node);
    int commas = 0;
    for (bool first = true; first || c.At(SETITEM_DEF); first = false) {
        if (!first) OutComma(commas);
        Cursor item(c.Match(SETITEM_DEF));
        if (item.At(COLLIST_DEF)) { // a row assignment: (a, b) = ...
            OutLP();
            collist(item.Next());
            OutRP();
        } else {
            OutId(item.MatchName());
        }
        // The tree has no node for the equals sign, so it is added between the target and its
        // expression.
        Output(u"= ");
        expr_opt(item.Match(EXPR_DEF));
        item.End();
    }
    c.End();
}

void TFormat::inscollist_opt(const Node& node) {
    if (node->getType() != INSCOLLIST_OPT_DEF) throw ETreeMismatch();
    OutLP();
    Cursor c(node);
    collist(c.Match(COLLIST_DEF));
    c.End();
    OutRP();
}

void TFormat::collist(const Node& node) {
    Cursor c(node);
    int commas = 0;
    // At least one name is required. Reading stops at the first child that is not a name, and
    // End() then rejects it.
    OutId(c.MatchName());
    while (IsName(c.LA())) {
        OutComma(commas);
        OutId(c.Next());
    }
    c.End();
}

void TFormat::itemlist(const Node& node) {
    Cursor c(node);
    exprlist(c);
    c.End();
}

// ---- PRAGMA, ATTACH, ALTER, DROP, transactions ----

void TFormat::pragma_stmt(const Node& node) {
    OutKW(node);
    Cursor c(node);
    dbname(c.Match(DBNAME_DEF));
    // Three forms are possible: a bare name, "name = value" and "name(value)". The first leaves no
    // child after the name, so nothing more is written.
    if (c.At(EQ)) {
        OutOp(c.Next());
        nmnum(c);
    } else if (!c.Done()) {
        // The value was in parentheses, which the tree does not keep.
        Output(u"( ");
        nmnum(c);
        Output(u") ");
    }
    c.End();
}

void TFormat::nmnum(Cursor& c) {
    const int type = c.LA();
    if (IsNumberStart(type)) {
        signed_num(c);
    } else if (type == T_ON || type == T_DELETE || type == T_DEFAULT) {
        OutKW(c.Next());
    } else {
        // A name as a value (a journal mode, say) keeps its letter case.
        OutCommon(c.MatchName());
    }
}

void TFormat::attach_stmt(const Node& node) {
    OutKW(node);
    Cursor c(node);
    if (c.At(T_DATABASE)) OutKW(c.Next());
    expr_opt(c.Match(EXPR_DEF));
    // DETACH ends after its one expression. ATTACH goes on with the schema name after AS and an
    // optional KEY; both are expressions in the tree.
    if (node->getType() == T_ATTACH) {
        OutKW(c.Match(T_AS));
        expr_opt(c.Match(EXPR_DEF));
        if (c.At(T_KEY)) {
            OutKW(c.Next());
            expr_opt(c.Match(EXPR_DEF));
        }
    }
    c.End();
}

void TFormat::alter_stmt(const Node& node) {
    OutKW(node);
    Cursor c(node);
    OutKW(c.Match(T_TABLE));
    dbname(c.Match(DBNAME_DEF));
    OutNewline();
    if (c.At(T_RENAME)) {
        OutKW(c.Next());
        OutKW(c.Match(T_TO));
        OutId(c.MatchName());
    } else {
        OutKW(c.Match(T_ADD));
        if (c.At(T_COLUMN)) OutKW(c.Next());
        // The same method writes columns for CREATE TABLE, so an added column may carry a type and
        // constraints too.
        column(c.Match(COLUMN_DEF));
    }
    c.End();
}

void TFormat::drop_stmt(const Node& node) {
    OutKW(node);
    Cursor c(node);
    // The object type is a child of DROP; a type outside these four has no rule.
    switch (c.LA()) {
    case T_TABLE:
    case T_VIEW:
    case T_TRIGGER:
    case T_INDEX:
        OutKW(c.Next());
        break;
    default:
        throw ETreeMismatch();
    }
    if (c.At(T_IF)) {
        OutKW(c.Next());
        OutKW(c.Match(T_EXISTS));
    }
    dbname(c.Match(DBNAME_DEF));
    c.End();
}

void TFormat::sql_transaction_stmt(const Node& node) {
    OutKW(node);
    Cursor c(node);
    const int type = node->getType();
    // The statement type decides which parts are read. BEGIN may have a mode, the first four
    // keywords may have TRANSACTION, ROLLBACK may have TO, and SAVEPOINT and RELEASE need a name.
    // A part that does not belong, such as TO after COMMIT, stays unread and makes c.End() throw.
    if (type == T_BEGIN && (c.At(T_DEFERRED) || c.At(T_IMMEDIATE) || c.At(T_EXCLUSIVE))) OutKW(c.Next());
    if ((type == T_BEGIN || type == T_END || type == T_COMMIT || type == T_ROLLBACK) && c.At(T_TRANSACTION))
        trans_opt(c);
    if (type == T_ROLLBACK && c.At(T_TO)) {
        OutKW(c.Next());
        if (c.At(T_SAVEPOINT)) OutKW(c.Next());
        OutId(c.MatchName());
    }
    if (type == T_RELEASE && c.At(T_SAVEPOINT)) OutKW(c.Next());
    if (type == T_SAVEPOINT || type == T_RELEASE) OutId(c.MatchName());
    c.End();
}

void TFormat::trans_opt(Cursor& c) {
    OutKW(c.Match(T_TRANSACTION));
    if (IsName(c.LA())) OutId(c.Next());
}

// ---- CREATE TABLE ----

void TFormat::create_stmt(const Node& node) {
    // One cursor serves the chosen method, and the End() after the switch checks that it read
    // everything; that is why the create methods below do not call End() themselves.
    Cursor c(node);
    switch (node->getType()) {
    case CREATE_TABLE_DEF:
        create_table_stmt(c);
        break;
    case CREATE_INDEX_DEF:
        create_index_stmt(c);
        break;
    case CREATE_VIEW_DEF:
        create_view_stmt(c);
        break;
    case CREATE_TRIGGER_DEF:
        create_trigger_stmt(c);
        break;
    case CREATE_VIRTUAL_DEF:
        create_virtual_table_stmt(c);
        break;
    default:
        throw ETreeMismatch();
    }
    c.End();
}

namespace {

// The cursor type is deduced, so this free function need not name the class nested in TFormat.
void OptionalTemp(TFormatParser& f, auto& c) {
    if (c.At(T_TEMP) || c.At(T_TEMPORARY)) f.OutKW(c.Next());
}

void OptionalIfNotExists(TFormatParser& f, auto& c) {
    // Once IF is there, NOT and EXISTS must follow.
    if (!c.At(T_IF)) return;
    f.OutKW(c.Next());
    f.OutKW(c.Match(T_NOT));
    f.OutKW(c.Match(T_EXISTS));
}

} // namespace

void TFormat::create_table_stmt(Cursor& c) {
    OutKW(c.Match(T_CREATE));
    OptionalTemp(*this, c);
    OutKW(c.Match(T_TABLE));
    OptionalIfNotExists(*this, c);
    dbname(c.Match(DBNAME_DEF));
    OutNewline();
    // CREATE TABLE ... AS takes its columns from the query, so no column list, constraint or
    // WITHOUT clause is read after it.
    if (c.At(T_AS)) {
        OutKW(c.Next());
        select_stmt(c.Match(SELECT_STMT_DEF));
        return;
    }
    OutLP();
    column_list(c.Match(COLUMN_LIST_DEF));
    if (c.At(TCONS_LIST_DEF)) {
        // Columns and table constraints are two separate lists in the tree, so neither list writes
        // the comma between them.
        Output(u", ");
        OutNewline();
        tcons_list(c.Next());
    }
    OutRP();
    if (c.At(T_WITHOUT)) {
        // The word after WITHOUT, ROWID in SQLite, is read as a name and not as a keyword.
        OutKW(c.Next());
        OutId(c.MatchName());
    }
}

void TFormat::column_list(const Node& node) {
    Cursor c(node);
    int commas = 0;
    column(c.Match(COLUMN_DEF));
    while (c.At(COLUMN_DEF)) {
        OutComma(commas);
        column(c.Next());
    }
    c.End();
}

void TFormat::tcons_list(const Node& node) {
    Cursor c(node);
    int commas = 0;
    tcons(c);
    // A constraint is spread over several siblings, so there is no single node to test for; these
    // are the keywords that can begin one.
    while (c.At(T_UNIQUE) || c.At(T_CONSTRAINT) || c.At(T_PRIMARY) || c.At(T_CHECK) || c.At(T_FOREIGN)) {
        // The engine also takes constraints without commas between them: a
        // comma is written where the text has one.
        if (CommaBefore(c.Peek())) OutComma(commas);
        tcons(c);
    }
    c.End();
}

void TFormat::column(const Node& node) {
    if (node->getType() != COLUMN_DEF) throw ETreeMismatch();
    Cursor c(node);
    OutId(c.MatchName());
    // The type is optional, and so are the constraints; a name alone is a complete column.
    if (IsIds(c.LA())) typetoken(c);
    if (c.At(CARGLIST_DEF)) {
        Cursor args(c.Next());
        while (args.At(COL_CONSTRAINT_DEF)) {
            // A cursor for one constraint: End() catches leftovers here, and column_constraint can
            // tell by Done() that a name stands alone.
            Cursor constraint(args.Next());
            column_constraint(constraint);
            constraint.End();
        }
        args.End();
    }
    c.End();
}

void TFormat::typetoken(Cursor& c) {
    if (!IsIds(c.LA())) throw ETreeMismatch();
    // A type can have several words, as in UNSIGNED BIG INT. One or two numbers may follow:
    // DECIMAL(10, 5) has 10 and 5 as siblings, with no nodes for the parentheses or the comma, so
    // those are added.
    while (IsIds(c.LA()))
        OutId(c.Next());
    if (IsNumberStart(c.LA())) {
        Output(u"( ");
        signed_num(c);
        if (IsNumberStart(c.LA())) {
            Output(u", ");
            signed_num(c);
        }
        Output(u") ");
    }
}

void TFormat::signed_num(Cursor& c) {
    if (c.At(PLUS))
        OutOp(c.Next(), false);
    else if (c.At(MINUS))
        OutOp(c.Next(), true);
    // The sign is optional, the number is not.
    if (!c.At(INT) && !c.At(TFLOAT)) throw ETreeMismatch();
    OutId(c.Next());
}

// ---- Constraints ----

void TFormat::conflict_clause(Cursor& c) {
    Node on = c.Match(T_ON);
    Node conflict = c.Match(T_CONFLICT);
    // Only these five actions are valid after ON CONFLICT. The check precedes the output, as in
    // orconf.
    switch (c.LA()) {
    case T_ROLLBACK:
    case T_ABORT:
    case T_FAIL:
    case T_IGNORE:
    case T_REPLACE:
        break;
    default:
        throw ETreeMismatch();
    }
    OutKW(on);
    OutKW(conflict);
    OutKW(c.Next());
}

void TFormat::column_constraint(Cursor& c) {
    if (c.At(T_CONSTRAINT)) {
        OutKW(c.Next());
        OutId(c.MatchName());
        if (c.Done()) return; // a name alone
    }
    // Used by the constraints that may end in ON CONFLICT. REFERENCES does not use it: an ON there
    // starts ON DELETE or a similar action, which refargs reads.
    auto conflict = [&] {
        if (c.At(T_ON)) conflict_clause(c);
    };
    switch (c.LA()) {
    case DEFER_SUBCLAUSE_DEF:
        defer_subclause(c.Next());
        break;
    case T_NULL:
        OutKW(c.Next());
        conflict();
        break;
    case T_NOT:
        OutKW(c.Next());
        OutKW(c.Match(T_NULL));
        conflict();
        break;
    case T_PRIMARY:
        OutKW(c.Next());
        OutKW(c.Match(T_KEY));
        if (c.At(T_ASC) || c.At(T_DESC)) OutKW(c.Next());
        // The conflict clause stands between the sort direction and AUTOINCREMENT, so swapping
        // these two steps would break "PRIMARY KEY ASC ON CONFLICT FAIL AUTOINCREMENT".
        conflict();
        if (c.At(T_AUTOINCRE)) OutKW(c.Next());
        break;
    case T_UNIQUE:
        OutKW(c.Next());
        conflict();
        break;
    case T_CHECK:
        check_clause(c);
        break;
    case T_REFERENCES:
        OutKW(c.Next());
        OutId(c.MatchName());
        if (c.At(IDXLIST_DEF)) eidlist_opt(c.Next());
        if (c.At(T_MATCH) || c.At(T_ON)) refargs(c);
        break;
    case T_DEFAULT: {
        OutKW(c.Next());
        Cursor value(c.Match(DEFAULT_VALUE_DEF));
        default_value(value);
        value.End();
        break;
    }
    case T_COLLATE:
        collate(c);
        break;
    default:
        throw ETreeMismatch();
    }
}

// CHECK and its parenthesised condition, one level deeper, and a conflict
// clause (of a column or of the table).
void TFormat::check_clause(Cursor& c) {
    OutKW(c.Match(T_CHECK));
    Indent();
    OutLP();
    expr_opt(c.Match(EXPR_DEF));
    OutRP();
    Unindent();
    if (c.At(T_ON)) conflict_clause(c);
}

// Reads one table constraint from the cursor of the whole list, so it must stop exactly where the
// next constraint begins.
void TFormat::tcons(Cursor& c) {
    if (c.At(T_CONSTRAINT)) {
        OutKW(c.Next());
        OutId(c.MatchName());
        // A name alone, with the comma after it that the tree keeps.
        if (c.At(COMMA)) {
            c.Next();
            return;
        }
        // With no comma node, the end of the list or another CONSTRAINT shows that the name stands
        // alone.
        if (c.Done() || c.At(T_CONSTRAINT)) return;
    }
    auto conflict = [&] {
        if (c.At(T_ON)) conflict_clause(c);
    };
    switch (c.LA()) {
    case T_PRIMARY:
        OutKW(c.Next());
        OutKW(c.Match(T_KEY));
        Indent();
        OutLP();
        // Key columns may carry a collation and a direction, so keylist reads them. A foreign key
        // lists bare names and uses idxlist.
        keylist(c.Match(IDXLIST_DEF));
        // In a table constraint AUTOINCREMENT stands inside the parentheses, after the columns.
        if (c.At(T_AUTOINCRE)) OutKW(c.Next());
        OutRP();
        Unindent();
        conflict();
        break;
    case T_UNIQUE:
        OutKW(c.Next());
        Indent();
        OutLP();
        keylist(c.Match(IDXLIST_DEF));
        OutRP();
        Unindent();
        conflict();
        break;
    case T_CHECK:
        check_clause(c);
        break;
    case T_FOREIGN:
        OutKW(c.Next());
        OutKW(c.Match(T_KEY));
        Indent();
        OutLP();
        idxlist(c.Match(IDXLIST_DEF));
        OutRP();
        Unindent();
        OutKW(c.Match(T_REFERENCES));
        OutId(c.MatchName());
        if (c.At(IDXLIST_DEF)) eidlist_opt(c.Next());
        if (c.At(T_MATCH) || c.At(T_ON)) refargs(c);
        // Here the deferral is part of the foreign key; column_constraint treats the same node as
        // a constraint of its own.
        if (c.At(DEFER_SUBCLAUSE_DEF)) defer_subclause(c.Next());
        break;
    default:
        throw ETreeMismatch();
    }
}

void TFormat::eidlist_opt(const Node& node) {
    // The list node holds names without parentheses, so they are added around it.
    OutLP();
    idxlist(node);
    OutRP();
}

void TFormat::idxlist(const Node& node) {
    if (node->getType() != IDXLIST_DEF) throw ETreeMismatch();
    Cursor c(node);
    int commas = 0;
    OutId(c.MatchName());
    while (IsName(c.LA())) {
        OutComma(commas);
        OutId(c.Next());
    }
    c.End();
}

void TFormat::keylist(const Node& node) {
    if (node->getType() != IDXLIST_DEF) throw ETreeMismatch();
    Cursor c(node);
    int commas = 0;
    // Runs until no child is left, with at least one round. key_item throws on a child it cannot
    // use, so no End() is needed after the loop.
    for (bool first = true; first || !c.Done(); first = false) {
        if (!first) OutComma(commas);
        key_item(c);
    }
}

void TFormat::key_item(Cursor& c) {
    // An expression has its COLLATE inside, where post_fix reads it. After a plain name it is a
    // sibling and must be read here, before the direction.
    if (c.At(EXPR_DEF)) {
        expr_opt(c.Next());
    } else {
        OutId(c.MatchName());
        if (c.At(T_COLLATE)) collate(c);
    }
    if (c.At(T_ASC) || c.At(T_DESC)) OutKW(c.Next());
}

void TFormat::refargs(Cursor& c) {
    bool any = false;
    // The parts may repeat in any order: "ON DELETE SET NULL ON UPDATE CASCADE" takes two rounds.
    // Each ON needs an event and then an action, and SET and NO need one more word.
    while (c.At(T_MATCH) || c.At(T_ON)) {
        any = true;
        if (c.At(T_MATCH)) {
            OutKW(c.Next());
            OutCommon(c.MatchName());
            continue;
        }
        OutKW(c.Next());
        if (!c.At(T_DELETE) && !c.At(T_UPDATE) && !c.At(T_INSERT)) throw ETreeMismatch();
        OutKW(c.Next());
        switch (c.LA()) {
        case T_SET:
            OutKW(c.Next());
            if (!c.At(T_NULL) && !c.At(T_DEFAULT)) throw ETreeMismatch();
            OutKW(c.Next());
            break;
        case T_CASCADE:
        case T_RESTRICT:
            OutKW(c.Next());
            break;
        case T_NO:
            OutKW(c.Next());
            OutKW(c.Match(T_ACTION));
            break;
        default:
            throw ETreeMismatch();
        }
    }
    if (!any) throw ETreeMismatch();
}

void TFormat::defer_subclause(const Node& node) {
    // NOT is a child of this node, ahead of DEFERRABLE. INITIALLY is optional but needs DEFERRED
    // or IMMEDIATE after it.
    Cursor c(node);
    if (c.At(T_NOT)) OutKW(c.Next());
    OutKW(c.Match(T_DEFERRABLE));
    if (c.At(T_INITIALLY)) {
        OutKW(c.Next());
        if (!c.At(T_DEFERRED) && !c.At(T_IMMEDIATE)) throw ETreeMismatch();
        OutKW(c.Next());
    }
    c.End();
}

void TFormat::default_value(Cursor& c) {
    switch (c.LA()) {
    case PLUS:
    case MINUS:
        Output(c.Next()->getText()); // the sign as typed, directly before its value
        if (IsId(c.LA()))
            OutId(c.Next()); // CURRENT_TIME and its kin
        else
            term(c.Next());
        break;
    case INT:
    case TFLOAT:
    case STRINGLITERAL:
    case T_NULL:
    case BLOB:
        term(c.Next());
        break;
    case LP:
        // The parentheses are nodes here. LP is skipped and RP matched, while OutLP and OutRP
        // write them.
        c.Next();
        Indent();
        OutLP();
        expr_opt(c.Match(EXPR_DEF));
        c.Match(RP);
        OutRP();
        Unindent();
        break;
    default:
        // Any other default must be an identifier, which covers words such as CURRENT_TIMESTAMP.
        if (!IsId(c.LA())) throw ETreeMismatch();
        OutId(c.Next());
    }
}

void TFormat::term(const Node& node) {
    switch (node->getType()) {
    case INT:
    case T_NULL:
        OutKW(node);
        break;
    case TFLOAT:
    case BLOB:
    case STRINGLITERAL:
        // These go out with their letters as typed; a change of case inside a string would change
        // its value.
        OutCommon(node);
        break;
    default:
        throw ETreeMismatch();
    }
}

// ---- CREATE TRIGGER, VIRTUAL TABLE, INDEX, VIEW ----

void TFormat::create_trigger_stmt(Cursor& c) {
    OutKW(c.Match(T_CREATE));
    OptionalTemp(*this, c);
    OutKW(c.Match(T_TRIGGER));
    OptionalIfNotExists(*this, c);
    dbname(c.Match(DBNAME_DEF));
    OutNewline();
    // The timing is optional; a trigger without it goes straight on to its event.
    if (c.At(T_BEFORE) || c.At(T_AFTER)) {
        OutKW(c.Next());
    } else if (c.At(T_INSTEAD)) {
        OutKW(c.Next());
        OutKW(c.Match(T_OF));
    }
    switch (c.LA()) {
    case T_DELETE:
    case T_INSERT:
        OutKW(c.Next());
        break;
    case T_UPDATE:
        OutKW(c.Next());
        // UPDATE alone may name columns, and the list is set one level deeper.
        if (c.At(T_OF)) {
            OutKW(c.Next());
            Indent();
            collist(c.Match(COLLIST_DEF));
            Unindent();
        }
        break;
    default:
        throw ETreeMismatch();
    }
    OutNewline();
    OutKW(c.Match(T_ON));
    dbname(c.Match(DBNAME_DEF));
    // FOR EACH ROW is written only when the source has it.
    if (c.At(T_FOR)) {
        OutKW(c.Next());
        OutKW(c.Match(T_EACH));
        OutKW(c.Match(T_ROW));
    }
    OutNewline();
    trigger_action(c.Match(TRIGGER_ACTION_DEF));
}

void TFormat::trigger_action(const Node& node) {
    if (node->getType() != TRIGGER_ACTION_DEF) throw ETreeMismatch();
    Cursor c(node);
    if (c.At(T_WHEN)) {
        Node when = c.Next();
        OutKW(when);
        Indent();
        Cursor w(when);
        expr_opt(w.Match(EXPR_DEF));
        w.End();
        Unindent();
    }
    OutNewline();
    // BEGIN and END have no nodes in the tree, so they are written as fixed text in the keyword
    // case of the settings.
    OutCase(u"begin", Settings().KeywordCase(), true);
    Indent();
    Cursor commands(c.Match(TRIGGER_CMD_LIST_DEF));
    if (commands.Done()) throw ETreeMismatch();
    // The commands share one list, and trigger_cmd reads exactly one per round. A body without
    // commands is refused above.
    while (!commands.Done()) {
        trigger_cmd(commands);
        OutStatementEnd();
        OutNewline();
    }
    Unindent();
    OutCase(u"end", Settings().KeywordCase(), true);
    c.End();
}

void TFormat::trigger_cmd(Cursor& c) {
    switch (c.LA()) {
    case T_UPDATE:
        update_stmt(c.Next());
        break;
    case T_INSERT:
    case T_REPLACE:
        // Inside a trigger the parts of an INSERT are direct siblings in the command list, with no
        // wrapper node, so insert_stmt and its End() cannot be used here.
        insert_cmd(c);
        OutKW(c.Match(T_INTO));
        dbname(c.Match(DBNAME_DEF));
        if (c.At(INSCOLLIST_OPT_DEF)) {
            Indent();
            inscollist_opt(c.Next());
            Unindent();
        }
        OutNewline();
        // VALUES may appear here as a bare keyword node as well as inside a select node; both lead
        // to values_stmt in the end.
        if (c.At(T_VALUES))
            values_stmt(c);
        else
            select_stmt(c.Match(SELECT_STMT_DEF));
        break;
    case T_DELETE: {
        Node del = c.Next();
        // DELETE comes in two shapes. With children it looks as it does outside a trigger, and
        // delete_stmt takes it; without them its parts are the siblings that follow, read below.
        if (del->getChildCount() > 0) {
            delete_stmt(del);
            break;
        }
        OutKW(del);
        OutKW(c.Match(T_FROM));
        dbname(c.Match(DBNAME_DEF));
        if (c.At(T_NOT) || c.At(T_INDEXED)) indexed_opt(c);
        if (c.At(T_WHERE)) where_opt(c.Next());
        break;
    }
    case SELECT_STMT_DEF:
        select_stmt(c.Next());
        break;
    default:
        throw ETreeMismatch();
    }
}

void TFormat::create_virtual_table_stmt(Cursor& c) {
    OutKW(c.Match(T_CREATE));
    OutKW(c.Match(T_VIRTUAL));
    OutKW(c.Match(T_TABLE));
    OptionalIfNotExists(*this, c);
    dbname(c.Match(DBNAME_DEF));
    OutNewline();
    OutKW(c.Match(T_USING));
    OutId(c.MatchName());
    OutNewline();
    if (c.At(VTABARGLIST_OPT_DEF)) {
        Node args = c.Next();
        OutLP();
        // The list's closing parenthesis is its last node; OutRP writes it.
        int n = args->getChildCount();
        if (n > 0 && args->getChild(n - 1)->getType() == RP) --n;
        // Module arguments follow no SQL rule, so the nodes are handed on one by one without
        // checks of type or order.
        for (int i = 0; i < n; ++i)
            OutVirtual(args->getChild(i));
        OutRP();
    }
}

void TFormat::create_index_stmt(Cursor& c) {
    OutKW(c.Match(T_CREATE));
    if (c.At(T_UNIQUE)) OutKW(c.Next());
    OutKW(c.Match(T_INDEX));
    OptionalIfNotExists(*this, c);
    dbname(c.Match(DBNAME_DEF));
    OutKW(c.Match(T_ON));
    OutId(c.MatchName());
    OutNewline();
    OutLP();
    int commas = 0;
    // Each indexed column has a node of its own, so key_item gets a cursor that ends with that
    // column. An index needs at least one.
    for (bool first = true; first || c.At(COLUMN_NAME_DEF); first = false) {
        if (!first) OutComma(commas);
        Cursor col(c.Match(COLUMN_NAME_DEF));
        key_item(col);
        col.End();
    }
    OutRP();
    if (c.At(T_WHERE)) where_opt(c.Next());
}

void TFormat::create_view_stmt(Cursor& c) {
    OutKW(c.Match(T_CREATE));
    OptionalTemp(*this, c);
    OutKW(c.Match(T_VIEW));
    OptionalIfNotExists(*this, c);
    dbname(c.Match(DBNAME_DEF));
    // The column list of a view is optional and holds names alone.
    if (c.At(IDXLIST_DEF)) eidlist_opt(c.Next());
    OutKW(c.Match(T_AS));
    Indent();
    select_stmt(c.Match(SELECT_STMT_DEF));
    Unindent();
}

// ---- Names ----

void TFormat::dbname(const Node& node) {
    if (node->getType() != DBNAME_DEF) throw ETreeMismatch();
    Cursor c(node);
    // TNOP marks a name without a schema. Otherwise two names follow each other with no node for
    // the dot: main and t1 become main.t1.
    if (c.At(TNOP)) {
        c.Next();
        OutId(c.MatchName());
    } else {
        OutId(c.MatchName(), false);
        Output(u".");
        OutId(c.MatchName());
    }
    c.End();
}

void TFormat::collate(Cursor& c) {
    OutKW(c.Match(T_COLLATE));
    if (!IsIds(c.LA())) throw ETreeMismatch();
    OutId(c.Next());
}

// ---- Expressions ----

void TFormat::expr_opt(const Node& node) {
    // An expression is a flat row of operands with operators between them: "a + b * c" has three
    // operands and two operators. Precedence needs no care, as the order stays and typed
    // parentheses are nodes that sub_select writes back. BETWEEN fits as well: in "x BETWEEN 1 AND
    // 5" the AND is simply the second operator.
    if (node->getType() != EXPR_DEF) throw ETreeMismatch();
    Cursor c(node);
    compound_expression(c.Match(SUB_EXPR_DEF));
    while (!c.Done()) {
        binary_op(c.Next());
        compound_expression(c.Match(SUB_EXPR_DEF));
    }
}

void TFormat::binary_op(const Node& node) {
    const int type = node->getType();
    // NOT is a child of these operators, ahead of the word itself, and IS holds its NOT the same
    // way. The word must suit the node type, so a LIKE under BETWEEN_OP_DEF is a mismatch.
    if (type == LIKE_OP_DEF || type == BETWEEN_OP_DEF) {
        Cursor c(node);
        if (c.At(T_NOT)) OutKW(c.Next());
        const int op = c.LA();
        const bool fits = type == BETWEEN_OP_DEF
                              ? op == T_BETWEEN
                              : (op == T_LIKE || op == T_GLOB || op == T_REGEXP || op == T_MATCH);
        if (!fits) throw ETreeMismatch();
        OutKW(c.Next());
        c.End();
    } else if (type == T_IS) {
        OutKW(node);
        Cursor c(node);
        if (c.At(T_NOT)) OutKW(c.Next());
        c.End();
    } else if (type == T_AND || type == T_OR || type == T_ESCAPE) {
        OutKW(node);
    } else if (IsBinaryOperator(type)) {
        OutOp(node);
    } else {
        throw ETreeMismatch();
    }
}

void TFormat::compound_expression(const Node& node) {
    Cursor c(node);
    // Writes any number of prefix operators, then one operand, then any number of postfix parts.
    // In "NOT a COLLATE NOCASE ISNULL" the loop takes NOT, sub_expression takes a, and post_fix
    // runs twice.
    for (bool prefix = true; prefix;) {
        switch (c.LA()) {
        case T_NOT:
            OutKW(c.Next());
            break;
        case PLUS:
        case MINUS:
        case BITNOT: {
            // "- -8" would read as "--8", a comment: a sign before a sign keeps its blank.
            Node sign = c.Next();
            // The sign has been read already, so LA() sees the node that follows it.
            OutOp(sign, c.LA() == PLUS || c.LA() == MINUS);
            break;
        }
        default:
            prefix = false;
            break;
        }
    }
    Cursor operand(c.Match(SUB_EXPR_OPT_DEF));
    sub_expression(operand);
    operand.End();
    while (!c.Done())
        post_fix(c);
}

void TFormat::post_fix(Cursor& c) {
    switch (c.LA()) {
    case T_NOT:
        // The second node decides: NOT NULL ends here, and NOT IN writes its NOT and falls through
        // to the plain IN case.
        if (c.LA(2) == T_NULL) {
            OutKW(c.Next());
            OutKW(c.Next());
            return;
        }
        if (c.LA(2) != T_IN) throw ETreeMismatch();
        OutKW(c.Next());
        [[fallthrough]];
    case T_IN:
        OutKW(c.Match(T_IN));
        if (c.At(LP)) {
            c.Next();
            Indent();
            OutLP();
            // Three contents are possible: a subquery, a list of expressions, or nothing, since
            // SQLite accepts "IN ()".
            if (c.At(SELECT_STMT_DEF))
                select_stmt(c.Next());
            else if (!c.At(RP))
                exprlist(c);
            c.Match(RP);
            OutRP();
            Unindent();
        } else {
            dbname(c.Match(DBNAME_DEF));
            if (c.At(LP)) { // a table-valued function's arguments
                OutOp(c.Next());
                if (c.At(EXPR_DEF)) exprlist(c);
                OutOp(c.Match(RP));
            }
        }
        return;
    case T_IS:
        // IS NULL and IS NOT NULL arrive as a postfix; IS with another operand on its right goes
        // through binary_op.
        OutKW(c.Next());
        if (c.At(T_NOT)) OutKW(c.Next());
        OutKW(c.Match(T_NULL));
        return;
    case T_ISNULL:
    case T_NOTNULL:
        OutKW(c.Next());
        return;
    case T_COLLATE:
        collate(c);
        return;
    default:
        throw ETreeMismatch();
    }
}

void TFormat::sub_expression(Cursor& c) {
    const int type = c.LA();
    switch (type) {
    case CAST_FUNC_DEF:
        cast_function(c.Next());
        return;
    case DFUNC_DEF:
        dfunction(c.Next());
        return;
    case T_EXISTS:
    case LP:
        sub_select(c);
        return;
    case T_CASE:
        case_function(c);
        return;
    case INT:
    case TFLOAT:
    case T_NULL:
    case BLOB:
        term(c.Next());
        return;
    case VARIABLE:
        // Parameter names are matched with their letter case when values
        // are bound, so a parameter keeps it.
        OutCommon(c.Next());
        return;
    default:
        break;
    }
    // RAISE is special only before a parenthesis; without one it falls through to the name tests
    // below. IGNORE stands alone, while the other three actions are followed by a message.
    if (type == T_RAISE && c.LA(2) == LP) {
        OutKW(c.Next());
        OutOp(c.Next());
        if (c.At(T_IGNORE)) {
            OutKW(c.Next());
        } else {
            if (!c.At(T_ROLLBACK) && !c.At(T_ABORT) && !c.At(T_FAIL)) throw ETreeMismatch();
            OutKW(c.Next());
            if (c.At(COMMA)) OutOp(c.Next());
            OutId(c.MatchName());
        }
        OutOp(c.Match(RP));
        return;
    }
    // Must come before the single-name tests below: they would take the first part as the whole
    // operand and leave the dot unread, which compound_expression rejects. One or two dots are
    // possible, as in t.c or main.t.c.
    if (IsName(type) && c.LA(2) == DOT) {
        OutId(c.Next(), false);
        c.Next();
        Output(u".");
        Node second = c.MatchName();
        if (c.At(DOT)) {
            OutId(second, false);
            c.Next();
            Output(u".");
            OutId(c.MatchName());
        } else {
            OutId(second);
        }
        return;
    }
    if (type == STRINGLITERAL) {
        term(c.Next());
        return;
    }
    if (IsId(type) || IsJoinKeyword(type)) {
        OutId(c.Next());
        return;
    }
    throw ETreeMismatch();
}

void TFormat::dfunction(const Node& node) {
    Cursor c(node);
    OutId(c.MatchName(), false);
    OutOp(c.Match(LP));
    if (c.At(T_DISTINCT) || c.At(T_ALL)) OutKW(c.Next());
    // The arguments are a list, a single star as in count(*), or nothing, in which case RP follows
    // at once.
    if (c.At(EXPR_DEF))
        exprlist(c);
    else if (c.At(STAR))
        OutKW(c.Next());
    OutOp(c.Match(RP));
    c.End();
}

void TFormat::cast_function(const Node& node) {
    Cursor c(node);
    OutKW(c.Match(T_CAST), false);
    OutOp(c.Match(LP));
    expr_opt(c.Match(EXPR_DEF));
    OutKW(c.Match(T_AS));
    if (!c.At(RP)) typetoken(c); // the type may be empty
    OutOp(c.Match(RP));
    c.End();
}

void TFormat::case_function(Cursor& c) {
    // The parts of a CASE are siblings in the operand's own list, so this reads up to END and
    // stops. The expression after CASE and the ELSE branch are optional, but one WHEN is needed;
    // each branch gets its own line.
    OutKW(c.Match(T_CASE));
    if (c.At(EXPR_DEF)) expr_opt(c.Next());
    Indent();
    if (!c.At(T_WHEN)) throw ETreeMismatch();
    while (c.At(T_WHEN)) {
        OutKW(c.Next());
        expr_opt(c.Match(EXPR_DEF));
        OutKW(c.Match(T_THEN));
        expr_opt(c.Match(EXPR_DEF));
        OutNewline();
    }
    if (c.At(T_ELSE)) {
        OutKW(c.Next());
        expr_opt(c.Match(EXPR_DEF));
        OutNewline();
    }
    Unindent();
    OutKW(c.Match(T_END));
}

void TFormat::sub_select(Cursor& c) {
    // EXISTS accepts nothing but a subquery in its parentheses.
    if (c.At(T_EXISTS)) {
        OutKW(c.Next());
        Indent();
        c.Match(LP);
        OutLP();
        select_stmt(c.Match(SELECT_STMT_DEF));
        c.Match(RP);
        OutRP();
        Unindent();
        return;
    }
    c.Match(LP);
    OutLP();
    if (c.At(SELECT_STMT_DEF)) {
        select_stmt(c.Next());
    } else {
        expr_opt(c.Match(EXPR_DEF));
        int commas = 0;
        while (c.At(COMMA)) { // a row value
            // These commas are nodes, unlike those in an expression list. The node is skipped and
            // OutComma writes the comma, so a row value is laid out like other lists.
            c.Next();
            OutComma(commas);
            expr_opt(c.Match(EXPR_DEF));
        }
    }
    c.Match(RP);
    OutRP();
}

// ---- Entry routine ----

bool FormatSql(const TFormatterSettings& settings, std::u16string& sql) {
    // The caller's text is assigned in the last step alone, so every way to false, exceptions
    // included, leaves it unchanged.
    try {
        TSqlParse parse(sql);
        // The format type picks the grammar rule to start from, because the body of a trigger is
        // not a statement by itself.
        Ref<ITree> tree = settings.FormatType() == ftTriggerAction ? parse.Run(&TSqliteParser::trigger_action)
                                                                   : parse.Run(&TSqliteParser::sql_script);
        if (parse.errorCount() > 0) return false;
        Ref<ITreeAdaptor> adaptor = make<TAntlrCommonTreeAdaptor>();
        auto stream = make<TAntlrCommonTreeNodeStream>(adaptor, tree ? tree : adaptor->null());
        // The walker needs the tokens besides the tree: CommaBefore searches them for commas that
        // the tree dropped.
        stream->setTokenStream(Ref<ITokenStream>(&parse.tokens()));
        auto walker = make<TFormat>(stream);
        // The settings must be in place before the walk, since text is formatted as the nodes are
        // read.
        walker->SetSettings(settings);
        if (settings.FormatType() == ftTriggerAction)
            walker->trigger_action();
        else
            walker->sql_script();
        // A tree the walker could not follow would give text with parts
        // missing: the text stays as it was.
        if (walker->ErrorCount() > 0) return false;
        sql = walker->FormattedSql();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace sqlparse
