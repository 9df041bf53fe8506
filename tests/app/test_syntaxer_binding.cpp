// The program's binding to the real Syntaxer: loaded by absolute path from
// the program's folder, its syntax check reached through the bound entry
// points, and every record handed back through FreeAllocateMem.
#include "ui/editorutils.h"

#include <QTest>

// Loads the library once, then runs a valid, a broken and an empty script through the bound check,
// releasing what each round returned before the next begins.
class TestSyntaxerBinding : public QObject {
    Q_OBJECT
private slots:
    void bindsAndChecks();
};

void TestSyntaxerBinding::bindsAndChecks() {
    QCOMPARE(SyntaxerLibraryFile(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/libsyntaxer.so"));
    LoadSyntaxerLibrary();
    QVERIFY(SyntaxerLoaded());

    struct TCase {
        const char* sql;
        int errors;
    };
    for (const TCase& c : {TCase{"select 1;", 0}, TCase{"select * from;", 1}, TCase{"", 0}}) {
        // Starting at -1 makes an error count that the check never writes fail both forms of the
        // comparison below.
        int errorCount = -1, parenCount = -1, scopeCount = -1;
        SyntaxErrorInfo* errors = nullptr;
        ParenthesisInfo* parens = nullptr;
        AliasScopeInfo* scopes = nullptr;
        SyntaxerSyntaxCheck()(SYNTAXER_CHECK_SCRIPT, c.sql, -1, -1, &errorCount, &errors, &parenCount,
                              &parens, &scopeCount, &scopes);
        // A clean script must give exactly 0 errors; for a broken one the table holds a minimum,
        // so follow-up errors are accepted.
        QVERIFY2(c.errors == 0 ? errorCount == 0 : errorCount >= c.errors, c.sql);
        if (errorCount > 0) {
            QCOMPARE(errors[0].Line, 1);
            QVERIFY(errors[0].Message && *errors[0].Message);
        }
        // The strings go before the arrays, whose records hold the only pointers to them.
        for (int i = 0; i < errorCount; ++i)
            SyntaxerFreeAllocateMem()(reinterpret_cast<void**>(&errors[i].Message));
        for (int i = 0; i < scopeCount; ++i)
            SyntaxerFreeAllocateMem()(reinterpret_cast<void**>(&scopes[i].AliasText));
        // Arrays are released even when their count is 0, and by address, so the call can null the
        // caller's pointer.
        for (void** block : {reinterpret_cast<void**>(&errors), reinterpret_cast<void**>(&parens),
                             reinterpret_cast<void**>(&scopes)})
            QCOMPARE(SyntaxerFreeAllocateMem()(block), 1);
        QVERIFY(!errors && !parens && !scopes);
    }
}

QTEST_GUILESS_MAIN(TestSyntaxerBinding)
#include "test_syntaxer_binding.moc"
