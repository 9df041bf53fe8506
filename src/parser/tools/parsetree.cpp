// parsetree: parses the SQL text on standard input with one rule of the SQL
// parser and prints the tree, the syntax-error count, the hints, the query
// aliases and the completion state.
//
//   parsetree [--text] [--caret ROW:COL] <rule> < file.sql
//
// The tree is written with token type names, or with --text with the tokens'
// texts. The exit code is 0 when the text parsed without errors, 1 otherwise.
#include "parser/sqlparse.h"
#include "parser/treeprinter.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

using namespace sqlparse;

namespace {

// Maps the rule name typed on the command line to the parser method that runs it. RULE both
// stringizes and takes the address of its argument, so RULE(expr) becomes {"expr",
// &TSqliteParser::expr} and a key cannot drift from its method. A rule that has no line here
// cannot be chosen.
const std::map<std::string, TSqlParse::Rule>& rules() {
    // Built on the first call and kept until the program ends, so the iterator that main holds
    // into it stays valid.
    static const std::map<std::string, TSqlParse::Rule> table = {
#define RULE(name) {#name, &TSqliteParser::name}
        RULE(did),
        RULE(fallback),
        RULE(like_kw),
        RULE(ctime_kw),
        RULE(ids),
        RULE(nm),
        RULE(join_kw),
        RULE(ifexists),
        RULE(ifnotexists),
        RULE(dbnm),
        RULE(type_name),
        RULE(typetoken),
        RULE(signed_num),
        RULE(plus_num),
        RULE(minus_num),
        RULE(number),
        RULE(nmnum),
        RULE(term),
        RULE(sign),
        RULE(distinct),
        RULE(likeop),
        RULE(between_op),
        RULE(in_op),
        RULE(case_exprlist),
        RULE(case_else),
        RULE(refargs),
        RULE(refarg),
        RULE(refact),
        RULE(collate),
        RULE(sortorder),
        RULE(raisetype),
        RULE(where_opt),
        RULE(groupby_opt),
        RULE(having_opt),
        RULE(orderby_opt),
        RULE(sortlist),
        RULE(sortitem),
        RULE(limit_opt),
        RULE(collist),
        RULE(itemlist),
        RULE(setlist),
        RULE(setitem),
        RULE(expr_opt),
        RULE(expr),
        RULE(compound_expression),
        RULE(sub_expression_opt),
        RULE(sub_expression),
        RULE(post_fix),
        RULE(in_stmt),
        RULE(dfunction),
        RULE(cast_function),
        RULE(case_function),
        RULE(sub_select),
        RULE(unary_op),
        RULE(null_op),
        RULE(binary_op),
        RULE(exprlist),
        RULE(select_stmt),
        RULE(sql_script),
        RULE(sql_stmt),
        RULE(explain),
        RULE(sub_sql_stmt),
        RULE(sql_data_stmt),
        RULE(sql_schema_stmt),
        RULE(pragma_stmt),
        RULE(drop_stmt),
        RULE(vacuum_stmt),
        RULE(alter_stmt),
        RULE(sql_transaction_stmt),
        RULE(trans_opt),
        RULE(transtype),
        RULE(conflict_clause),
        RULE(conflict_algorithm),
        RULE(orconf),
        RULE(resolvetype),
        RULE(reindex_stmt),
        RULE(analyze_stmt),
        RULE(attach_stmt),
        RULE(key_opt),
        RULE(insert_stmt),
        RULE(values_stmt),
        RULE(insert_cmd),
        RULE(inscollist_opt),
        RULE(update_stmt),
        RULE(delete_stmt),
        RULE(table_name),
        RULE(create_stmt),
        RULE(create_virtual_table_stmt),
        RULE(vtabarglist_opt),
        RULE(vtabarglist),
        RULE(create_table_stmt),
        RULE(table_column_stmt),
        RULE(table_options),
        RULE(column_list),
        RULE(tcons_list),
        RULE(column_constraint),
        RULE(default_value_opt),
        RULE(default_value),
        RULE(tcons),
        RULE(column),
        RULE(carglist),
        RULE(carg),
        RULE(defer_subclause),
        RULE(init_deferred_pred_opt),
        RULE(table_select_stmt),
        RULE(create_view_stmt),
        RULE(eidlist_opt),
        RULE(idxlist),
        RULE(temp),
        RULE(create_trigger_stmt),
        RULE(trigger_event),
        RULE(database_event),
        RULE(for_stmt),
        RULE(trigger_action),
        RULE(trigger_cmd_list),
        RULE(trigger_cmd),
        RULE(create_index_stmt),
        RULE(column_name),
        RULE(oneselect),
        RULE(selcollist),
        RULE(sclp),
        RULE(sub_select_as),
        RULE(multiselect_op),
        RULE(from),
        RULE(seltablist),
        RULE(seltabitem),
        RULE(seltablist_paren),
        RULE(tableview_name),
        RULE(indexed_opt),
        RULE(joinop),
        RULE(on_opt),
        RULE(using_opt),
        RULE(with_stmt),
        RULE(wqlist),
        RULE(wq_stmt),
#undef RULE
    };
    return table;
}

// Writes to standard error, which keeps standard output free for results, and returns 2 so that
// callers can write "return usage()". That keeps a bad command line apart from 1, the result for
// SQL with syntax errors.
int usage() {
    std::cerr << "usage: parsetree [--text] [--caret ROW:COL] <rule> < file.sql\nrules:";
    // The map is ordered by key, so the rules are listed alphabetically and not in the order of
    // the table.
    for (const auto& [name, rule] : rules())
        std::cerr << " " << name;
    std::cerr << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TreeForm form = TreeForm::Type;
    // Without --caret the parser is given position 0:0.
    int row = 0, col = 0;
    std::string ruleName;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text") == 0) {
            form = TreeForm::Text;
        } else if (std::strcmp(argv[i], "--caret") == 0 && i + 1 < argc) {
            // The increment consumes the value, so the loop does not take it for a rule name.
            // sscanf returns the number of fields it converted: "3:14" gives 2 and sets row 3,
            // column 14, while "3" gives 1 and ends in the usage text.
            if (std::sscanf(argv[++i], "%d:%d", &row, &col) != 2) return usage();
        } else if (ruleName.empty() && argv[i][0] != '-') {
            // The first argument without a leading dash is the rule. A second one ends in usage,
            // as does an unknown option or a --caret with nothing after it.
            ruleName = argv[i];
        } else {
            return usage();
        }
    }
    // With no rule given the name is still empty, which is not a key, so a missing rule and an
    // unknown one take the same exit. This comes before standard input is read, so a wrong name
    // fails at once instead of waiting for text.
    auto rule = rules().find(ruleName);
    if (rule == rules().end()) return usage();

    // Stream buffer iterators copy every byte, whitespace and line breaks included, which
    // formatted reading with >> would skip. Rows and columns depend on them.
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    try {
        TSqlParse parse(recognizer::Utf8ToUtf16(text));
        // The caret has to be in place before Run, which executes the rule on this same parser
        // object.
        parse.parser().CurrentRow = row;
        parse.parser().CurrentCol = col;
        auto tree = parse.Run(rule->second);
        TSqliteParser& p = parse.parser();
        std::cout << "tree: " << PrintTreeUtf8(tree.get(), form) << "\n";
        // Syntax errors do not cut the output short: the tree above and the lists below are
        // printed whatever the count is.
        std::cout << "errors: " << parse.errorCount() << "\n";
        for (const auto& h : p.HintList)
            std::cout << "hint: " << h->Row() << ":" << h->BeginCol() << "-" << h->EndCol() << " "
                      << h->Hint().toStdString() << "\n";
        for (const auto& a : p.QueryAliasList) {
            // One line per entry: its start and end position, then its pairs with the table first,
            // so table "orders" with alias "o" prints as orders=o.
            std::cout << "alias: " << a->BeginRow() << ":" << a->BeginCol() << "-" << a->EndRow() << ":"
                      << a->EndCol();
            for (int i = 0; i < a->AliasCount(); ++i)
                std::cout << " " << a->Alias(i)->Table().toStdString() << "="
                          << a->Alias(i)->Alias().toStdString();
            std::cout << "\n";
        }
        // Printed as the enumerator's number, so reordering the enum changes this output.
        std::cout << "input state: " << static_cast<int>(p.GetInputState()) << "\n";
        return parse.errorCount() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        // An exception exits with 2, like a usage error, and lines already written to standard
        // output remain.
        std::cerr << "parsetree: " << e.what() << "\n";
        return 2;
    }
}
