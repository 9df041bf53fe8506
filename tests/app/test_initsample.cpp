// "corvale INITSAMPLE": the real program, started without a display, completes
// the default configuration in a fresh configuration folder and builds the
// sample database.
#include "app/program.h"
#include "lib/configuration.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one program run. The exit code stays -1 when the program did not start or did not end
// in time, and is -2 after a crash; neither can pass for the 0 the tests expect.
struct TRun {
    int exitCode = -1;
    QString errors;
};

// Runs the program with the given first arguments, no display and only the
// given locale variables.
TRun RunProgram(const QString& configHome, const QStringList& arguments,
                const QList<QPair<QString, QString>>& locale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Variables inherited from the tester's session would disturb the result: a leftover LANGUAGE,
    // for example, takes precedence over the LANG a test sets.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    for (const auto& [name, value] : locale)
        env.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(env);
    // The folder of the program comes from CORVALE_BIN_DIR. When that is not set, the path becomes
    // "/corvale", the start normally fails and the run reports -1.
    process.start(qEnvironmentVariable("CORVALE_BIN_DIR") + QStringLiteral("/corvale"), arguments);
    TRun run;
    // After 30 seconds the run is given up with empty error text; the QProcess destructor then
    // kills a program that is still running.
    if (!process.waitForFinished(30000)) return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString ConfigFile(const QString& configHome) {
    return configHome + QStringLiteral("/Brannock/Corvale/Config.Xml");
}

// Reads the file anew into a separate object on each call, so a test sees what the program wrote
// and not what an earlier object holds.
std::unique_ptr<TConfiguration> ReadConfig(const QString& configHome) {
    auto config = std::make_unique<TConfiguration>();
    config->LoadFromFile(ConfigFile(configHome));
    return config;
}

// Asks the sqlite3 command line tool, which must be on the PATH, so the check does not rely on the
// program's own database code. Trimming turns the output "6" plus line end into "6". If the tool
// cannot start, the result is empty and the comparison fails.
QString QueryShell(const QString& database, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database, sql});
    shell.waitForFinished(10000);
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

} // namespace

// Except for modeWord(), which calls the function directly, the tests start the program as a
// separate process. Each run test has a temporary folder of its own as configuration home, so no
// test sees the files of another and their order does not matter.
class TestInitSample : public QObject {
    Q_OBJECT
private slots:
    void modeWord_data();
    void modeWord();
    void firstRunCompletesTheConfiguration();
    void languageFromTheLocale_data();
    void languageFromTheLocale();
    void existingMappingsAreSwitchedOn();
    void registeredDatabasesGetNoSample();
};

// The whole argument must match, with case ignored: one letter more or a leading blank already
// makes it a different word.
void TestInitSample::modeWord_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("initSample");
    QTest::newRow("upper") << "INITSAMPLE" << true;
    QTest::newRow("lower") << "initsample" << true;
    QTest::newRow("mixed") << "InitSample" << true;
    QTest::newRow("longer") << "INITSAMPLES" << false;
    QTest::newRow("blank-around") << " INITSAMPLE" << false;
    QTest::newRow("empty") << "" << false;
}

void TestInitSample::modeWord() {
    QFETCH(QString, argument);
    QFETCH(bool, initSample);
    QCOMPARE(IsInitSampleArgument(argument), initSample);
}

void TestInitSample::firstRunCompletesTheConfiguration() {
    QTemporaryDir home;
    // The mixed case of the mode word and the surplus second argument are deliberate: neither may
    // keep the run from succeeding.
    const TRun first = RunProgram(home.path(), {QStringLiteral("InitSample"), QStringLiteral("ignored")},
                                  {{QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8")}});
    QVERIFY2(first.exitCode == 0, qPrintable(first.errors));

    auto config = ReadConfig(home.path());
    // Compared index by index below, so the order of the default mappings is checked as well as
    // their types. A new default needs an entry at the same position here and a change of each 19
    // in this file.
    const QList<QPair<QString, TFieldType>> expected = {
        {"bigint", ftLargeint},   {"int", ftInteger},     {"integer", ftInteger},   {"smallint", ftSmallint},
        {"tinyint", ftByte},      {"decimal", ftFloat},   {"float", ftFloat},       {"numeric", ftFloat},
        {"currency", ftCurrency}, {"real", ftFloat},      {"datetime", ftDateTime}, {"timestamp", ftDateTime},
        {"date", ftDate},         {"time", ftTime},       {"blob", ftBlob},         {"clob", ftBlob},
        {"image", ftBlob},        {"graphic", ftGraphic}, {"memo", ftWideMemo}};
    TMapCollection& mappings = *config->Mappings();
    QCOMPARE(mappings.Count(), 19);
    for (int i = 0; i < 19; ++i) {
        QCOMPARE(mappings.Items(i)->DataType(), expected[i].first);
        QCOMPARE(mappings.Items(i)->FieldType(), expected[i].second);
        QVERIFY(mappings.Items(i)->Enabled());
    }
    const QString sample = home.path() + QStringLiteral("/Brannock/Corvale/Demos/Sample.db3");
    TDBCollection& databases = *config->Databases();
    // The order counts here too: the sample file comes first, the memory database second.
    QCOMPARE(databases.Count(), 2);
    QCOMPARE(databases.Items(0)->DbAlias(), QStringLiteral("Sample"));
    QCOMPARE(databases.Items(0)->DatabaseName(), sample);
    QCOMPARE(databases.Items(1)->DbAlias(), QStringLiteral("Memory Database"));
    QCOMPARE(databases.Items(1)->DatabaseName(), QStringLiteral(":memory:"));
    // The language is stored without country and code set: "ja_JP.UTF-8" becomes "ja".
    QCOMPARE(config->GeneralOptions()->Language(), QStringLiteral("ja"));
    const TSQLEditorOptions& editor = *config->SQLEditorOptions();
    QVERIFY(editor.KeywordComplete() && editor.ParenthesisMatch() && editor.SchemaComplete());
    QCOMPARE(editor.KWCase(), fcUpper);
    QCOMPARE(editor.IdentCase(), fcUnchange);
    QVERIFY(editor.CommaNewline());
    QCOMPARE(editor.CommaNewlineAmount(), 1);
    QCOMPARE(config->DataTypeOptions()->TwoDigitYearCenturyWindow(), ushort(50));
    QCOMPARE(config->DataTypeOptions()->OutputFormat(), dof6);

    // The sample database is a real database with the shop in it.
    QCOMPARE(QueryShell(sample, QStringLiteral("select count(*) from Customers")), QStringLiteral("6"));
    QCOMPARE(QueryShell(sample, QStringLiteral("select count(*) from OrderTotals")), QStringLiteral("6"));
    QCOMPARE(QueryShell(sample, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // No file with the suffix ".building" may remain beside the finished sample.
    QVERIFY(!QFileInfo::exists(sample + QStringLiteral(".building")));

    // A second run adds nothing and leaves the sample alone.
    QCOMPARE(QueryShell(sample, QStringLiteral("update Products set InStock = 7; select changes()")),
             QStringLiteral("8"));
    const TRun second = RunProgram(home.path(), {QStringLiteral("INITSAMPLE")},
                                   {{QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8")}});
    QVERIFY2(second.exitCode == 0, qPrintable(second.errors));
    // Loaded again because the object still holds the state after the first run. Counts of 19 and
    // 2 show that no default was added twice.
    config = ReadConfig(home.path());
    QCOMPARE(config->Mappings()->Count(), 19);
    QCOMPARE(config->Databases()->Count(), 2);
    QCOMPARE(QueryShell(sample, QStringLiteral("select sum(InStock) from Products")), QStringLiteral("56"));
}

// Each row sets a single variable, and RunProgram() has removed the others, so the result can come
// only from that one. The rows cover a code with country and code set, the two names of the plain
// locale, which count as English, and a LANGUAGE list, of which the first entry decides: "ja:en"
// gives "ja".
void TestInitSample::languageFromTheLocale_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("language");
    QTest::newRow("english-lang") << "LANG"
                                  << "en_US.UTF-8"
                                  << "en";
    QTest::newRow("c-locale") << "LANG"
                              << "C"
                              << "en";
    QTest::newRow("posix-all") << "LC_ALL"
                               << "POSIX"
                               << "en";
    QTest::newRow("chinese-messages") << "LC_MESSAGES"
                                      << "zh_CN.UTF-8"
                                      << "zh";
    QTest::newRow("language-list") << "LANGUAGE"
                                   << "ja:en"
                                   << "ja";
}

void TestInitSample::languageFromTheLocale() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, language);
    QTemporaryDir home;
    const TRun run = RunProgram(home.path(), {QStringLiteral("INITSAMPLE")}, {{variable, value}});
    // Checked before the configuration is read, so that a failed run shows the program's own error
    // output instead of a puzzling language mismatch.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(ReadConfig(home.path())->GeneralOptions()->Language(), language);
}

// A configuration that already has mappings is not filled up with the defaults: the count stays 2
// instead of growing to 19, and both entries change from disabled to enabled.
void TestInitSample::existingMappingsAreSwitchedOn() {
    QTemporaryDir home;
    {
        // The block ends the life of this object before the program starts, so the saved file is
        // all that passes between the two.
        TConfiguration config;
        for (const char* type : {"text", "bool"}) {
            TMapItem* item = config.Mappings()->Add();
            item->SetDataType(QString::fromLatin1(type));
            item->SetFieldType(ftWideString);
            item->SetEnabled(false);
        }
        config.SaveToFile(ConfigFile(home.path()));
    }
    // With an empty list the program gets none of the locale variables that RunProgram() removes.
    const TRun run = RunProgram(home.path(), {QStringLiteral("INITSAMPLE")}, {});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    auto config = ReadConfig(home.path());
    QCOMPARE(config->Mappings()->Count(), 2);
    QCOMPARE(config->Mappings()->Items(0)->DataType(), QStringLiteral("text"));
    QVERIFY(config->Mappings()->Items(0)->Enabled());
    QVERIFY(config->Mappings()->Items(1)->Enabled());
}

// One registered database is enough to keep out both default entries, the sample and the memory
// database, and no sample file is built. The mappings are decided separately: none were saved, so
// all 19 defaults appear.
void TestInitSample::registeredDatabasesGetNoSample() {
    QTemporaryDir home;
    {
        TConfiguration config;
        TDBItem* item = config.Databases()->Add();
        // Only the entry matters; the test creates no file at this path.
        item->SetDatabaseName(QStringLiteral("/data/shop.db3"));
        item->SetDbAlias(QStringLiteral("Shop"));
        config.SaveToFile(ConfigFile(home.path()));
    }
    const TRun run = RunProgram(home.path(), {QStringLiteral("INITSAMPLE")}, {});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    auto config = ReadConfig(home.path());
    QCOMPARE(config->Databases()->Count(), 1);
    QCOMPARE(config->Databases()->Items(0)->DbAlias(), QStringLiteral("Shop"));
    QCOMPARE(config->Mappings()->Count(), 19);
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/Brannock/Corvale/Demos/Sample.db3")));
}

// The test process itself needs no display either: this macro creates a QCoreApplication instead
// of a GUI application.
QTEST_GUILESS_MAIN(TestInitSample)
#include "test_initsample.moc"
