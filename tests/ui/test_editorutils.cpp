// The editor utilities: comment and uncomment, formatting with the editor options,
// and binding the Syntaxer library by absolute path.
#include "lib/configuration.h"
#include "ui/editorutils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs commentLines() and commentSelection() once for each row of the matching _data slot,
// and the other two slots once each. Slots run in the order declared here, so no slot placed
// before syntaxerBinding() may load the library: that test starts by expecting nothing to be
// bound.
class TestEditorUtils : public QObject {
    Q_OBJECT
private slots:
    void commentLines_data();
    void commentLines();
    void commentSelection_data();
    void commentSelection();
    void formatSqlText();
    void syntaxerBinding();
};

// Both result columns start from the same line: "uncommented" is what UncommentLines makes of the
// original, not of the commented text.
void TestEditorUtils::commentLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("commented");
    QTest::addColumn<QString>("uncommented");
    QTest::newRow("plain") << "select 1"
                           << "--select 1"
                           << "select 1";
    // An empty line in a list still gets its hyphens, unlike an empty selection in
    // commentSelection_data().
    QTest::newRow("empty") << ""
                           << "--"
                           << "";
    // Uncommenting takes out the first pair of hyphens wherever it stands, not just at the start.
    // Both blanks around it stay, hence the two spaces in "a  b".
    QTest::newRow("hyphens-between-words") << "a -- b"
                                           << "--a -- b"
                                           << "a  b";
    QTest::newRow("four-hyphens-lose-two") << "----x"
                                           << "------x"
                                           << "--x";
    QTest::newRow("only-first-occurrence") << "x--y--z"
                                           << "--x--y--z"
                                           << "xy--z";
    QTest::newRow("single-hyphen-stays") << "a - b"
                                         << "--a - b"
                                         << "a - b";
}

void TestEditorUtils::commentLines() {
    QFETCH(QString, line);
    QFETCH(QString, commented);
    QFETCH(QString, uncommented);
    QStringList lines{line};
    CommentLines(lines);
    QCOMPARE(lines, QStringList{commented});
    // CommentLines has changed the list in place, so it is built again from the original line.
    lines = QStringList{line};
    UncommentLines(lines);
    QCOMPARE(lines, QStringList{uncommented});
}

void TestEditorUtils::commentSelection_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("comment");
    QTest::addColumn<QString>("result");
    // Each resulting line ends in "\n", even when the selection had no line break at its end.
    QTest::newRow("one-line") << "select 1" << true << "--select 1\n";
    // The leading blanks go before the hyphens are added, and the break at the end does not
    // produce a second line holding only "--".
    QTest::newRow("trimmed-first") << "  select 1\n" << true << "--select 1\n";
    QTest::newRow("two-lines") << "a\nb" << true << "--a\n--b\n";
    QTest::newRow("crlf-lines") << "a\r\nb" << true << "--a\n--b\n";
    QTest::newRow("uncomment") << "--a\n--b" << false << "a\nb\n";
    // A selection of nothing but white space comes back untouched although commenting was asked
    // for, so no bare "--" lines appear.
    QTest::newRow("blank-selection-unchanged") << " \n\t\n" << true << " \n\t\n";
    QTest::newRow("empty-selection-unchanged") << "" << false << "";
}

void TestEditorUtils::commentSelection() {
    QFETCH(QString, selection);
    QFETCH(bool, comment);
    QFETCH(QString, result);
    QCOMPARE(CommentSelection(selection, comment), result);
}

void TestEditorUtils::formatSqlText() {
    // Without a configuration: the formatter's own defaults.
    QString text = QStringLiteral("update t set a=1,b=2");
    // The text is rewritten in place and the return value tells whether it parsed. The formatter
    // also adds the closing semicolon that the input lacks.
    QVERIFY(FormatSqlText(0, text));
    QCOMPARE(text, QStringLiteral("UPDATE t \r\nSET \r\n  a = 1 , \r\n  b = 2 ;\r\n"));

    // With one: its SQL editor options.
    QTemporaryDir home;
    // This has to be set before the configuration scope opens, so that settings are looked up in
    // the temporary folder. The folder object is declared outside the block and so outlives the
    // scope.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    {
        TConfigurationScope scope;
        // This is a reference into the active configuration, so the setters below affect the next
        // FormatSqlText call without being passed to it.
        TSQLEditorOptions& options = *Configuration()->SQLEditorOptions();
        options.SetKWCase(fcLower);
        options.SetIdentCase(fcUpper);
        // Without the break after commas both assignments share a line: "A = 1 , B = 2", where the
        // defaults above gave two lines.
        options.SetCommaNewline(false);
        text = QStringLiteral("UPDATE t SET a=1,b=2");
        QVERIFY(FormatSqlText(0, text));
        QCOMPARE(text, QStringLiteral("update T \r\nset \r\n  A = 1 , B = 2 ;\r\n"));

        // A text that does not parse stays as it was.
        text = QStringLiteral("update t set");
        QVERIFY(!FormatSqlText(0, text));
        QCOMPARE(text, QStringLiteral("update t set"));
        // A statement is no trigger body.
        text = QStringLiteral("vacuum");
        QVERIFY(!FormatSqlText(1, text));
        QCOMPARE(text, QStringLiteral("vacuum"));
    }
}

void TestEditorUtils::syntaxerBinding() {
    const QString message = QStringLiteral("Can not load Syntaxer DLL!");
    // This holds only while nothing in this process has loaded the library yet.
    QVERIFY(!SyntaxerLoaded());
    QVERIFY(SyntaxerLibraryFile().endsWith(QLatin1String("/libsyntaxer.so")));
    QVERIFY(QFileInfo(SyntaxerLibraryFile()).isAbsolute());

    const QString cases[] = {
        QStringLiteral("libsyntaxer.so"),                             // a bare name is never searched for
        QDir::tempPath() + QStringLiteral("/no/such/libsyntaxer.so"), // missing file
        QStringLiteral(FAKE_SYNTAXER_PARTIAL),                        // SyntaxCheck missing
    };
    for (const QString& file : cases) {
        // A load that returns normally reaches QFAIL, which records the failure and leaves the
        // test; only ESyntaxerError with the fixed message passes.
        try {
            LoadSyntaxerLibrary(file);
            QFAIL(qPrintable(QStringLiteral("loaded %1").arg(file)));
        } catch (const ESyntaxerError& e) {
            QCOMPARE(e.Message(), message);
        }
        // After a failed load both functions must be null. This matters most for the partial
        // library, where nothing may stay half bound.
        QVERIFY2(!SyntaxerLoaded(), qPrintable(file));
        QVERIFY(!SyntaxerSyntaxCheck());
        QVERIFY(!SyntaxerFreeAllocateMem());
    }

    LoadSyntaxerLibrary(QStringLiteral(FAKE_SYNTAXER_FULL));
    QVERIFY(SyntaxerLoaded());
    // The counters start at -1 so that the 0 checked below must have been written by the library.
    int errors = -1, parens = -1, scopes = -1;
    SyntaxErrorInfo* e = nullptr;
    ParenthesisInfo* p = nullptr;
    AliasScopeInfo* s = nullptr;
    // The expected result is the first argument plus 40, which shows that the call went through
    // the bound pointer with its arguments in place.
    QCOMPARE(SyntaxerSyntaxCheck()(SYNTAXER_CHECK_TRIGGER_ACTION, "select 1", 1, 1, &errors, &e, &parens, &p,
                                   &scopes, &s),
             SYNTAXER_CHECK_TRIGGER_ACTION + 40);
    QCOMPARE(errors, 0);
    // The address only serves as a non-null value. The function gets a pointer to it, returns 1
    // and sets it to null.
    void* block = &errors;
    QCOMPARE(SyntaxerFreeAllocateMem()(&block), 1);
    QVERIFY(!block);

    // Bound once: a later call with a missing file changes nothing.
    const TSyntaxCheckFunc bound = SyntaxerSyntaxCheck();
    LoadSyntaxerLibrary(QStringLiteral("/no/such/file.so"));
    QVERIFY(SyntaxerSyntaxCheck() == bound);
}

QTEST_GUILESS_MAIN(TestEditorUtils)
#include "test_editorutils.moc"
