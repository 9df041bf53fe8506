// The SQL lexer of the editors, coloured by the program's highlighting rules
// (TdmGlobal::Highlighter): keywords, PRAGMA names, data types and functions
// in their own word lists, operators, strings, comments and identifiers.
#pragma once

#include <Qsci/qscilexersql.h>

#include <QFont>
#include <QString>

class THighlighterRules;

class TSqlHighlightLexer : public QsciLexerSQL {
    Q_OBJECT
public:
    // The names of the rule ranges that the editable elements stand for.
    static const QString kMain;
    static const QString kKeywords;
    static const QString kPragma;
    static const QString kOperator;
    static const QString kDataType;
    static const QString kFunctions;
    static const QString kIdentifier;
    static const QString kString;
    static const QString kComment;

    explicit TSqlHighlightLexer(QObject* parent = nullptr);

    // Set 1: SQL keywords; 5: PRAGMA names; 6: data types; 7: functions.
    const char* keywords(int set) const override;

    // Gives every style the font and the colours and text attributes of its
    // rule range; a colour of -1 takes the main range's, then the palette's.
    void ApplyRules(const THighlighterRules& rules, const QFont& font);
};
