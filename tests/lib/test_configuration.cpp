// The configuration model and its file "Config.Xml".

#include "lib/configuration.h"
#include "lib/messages.h"
#include "lib/propstorage.h"
#include "lib/publishedprops.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the configuration model against real files: what a save writes, what a load makes of
// complete, sparse, invalid and damaged documents, and how the options reach the process-wide date
// settings. The ConfigFolder tests redirect XDG_CONFIG_HOME and swap in a sink that keeps the
// error texts; both are process-wide, so TearDown puts them back. WritePropsDocument doubles as
// the equality test, two configurations being equal when their serialized bytes are. The plain
// tests towards the end work on objects in memory and need no folder.
struct RecordingSink : IMessageSink {
    QStringList errors;
    void Error(const QString& text) override { errors << text; }
    void Information(const QString&) override {}
    bool WarningYesNo(const QString&, TDefaultAnswer) override { return false; }
};

// Points the configuration folder at a fresh temporary folder and records messages.
class ConfigFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        saved_ = qgetenv("XDG_CONFIG_HOME");
        // Has to be set before a test asks for the configuration folder, because the tests expect
        // the paths under this variable to match Folder() and File().
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        previousSink_ = SetMessageSink(&sink_);
    }
    void TearDown() override {
        // The sink is a member of the fixture, so the global pointer must leave it before the
        // fixture is destroyed.
        SetMessageSink(previousSink_);
        qputenv("XDG_CONFIG_HOME", saved_);
    }
    // Only names the folder and does not create it; the first-load test relies on it being absent
    // at the start.
    QString Folder() const { return home_.path() + "/Brannock/Corvale"; }
    QString File() const { return Folder() + "/Config.Xml"; }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        // A file that cannot be opened gives the same empty array as an empty file, so compare the
        // result with content that is not empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT leaves only this helper; the calling test records the failure but
        // carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static mode_t Mode(const QString& path) {
        struct stat st {};
        // Keeps the permission bits and drops the file type. A failed stat gives 0, which differs
        // from the 0600 and 0700 the tests expect.
        return stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    QStringList KeptAside() const {
        // Folders are listed too, because whatever stands at the file's path is moved aside as it
        // is, even a folder.
        return QDir(Folder()).entryList({"Config.Xml.bad-*"}, QDir::Files | QDir::Dirs | QDir::Hidden);
    }

    QTemporaryDir home_;
    QByteArray saved_;
    RecordingSink sink_;
    IMessageSink* previousSink_ = nullptr;
};

// Locale-independent values for the options that come from the locale.
void FixLocaleValues(TConfiguration& c) {
    // The byte-for-byte comparisons depend on these values; without them the expected documents
    // would differ from one machine's locale to another.
    c.GeneralOptions()->SetLanguage("en");
    TDataTypeOptions* d = c.DataTypeOptions();
    d->SetTimeAMString("AM");
    d->SetTimePMString("PM");
    d->SetShortDateFormat("DD/MM/YYYY");
    d->SetShortTimeFormat("HH:NN:SS");
    d->SetDateSeparator(u'.');
    d->SetTimeSeparator(u':');
}

// A configuration with every kind of item and option, off its defaults where it can be.
void FillEverything(TConfiguration& c) {
    FixLocaleValues(c);
    TGeneralOptions* g = c.GeneralOptions();
    // Replaces the "en" that FixLocaleValues has just set, so the language is off that value as
    // well.
    g->SetLanguage("zh");
    g->SetNotRememberForm(true);
    g->SetEncoding(emAnsi);
    // The blank entry in the middle checks that an empty line keeps its place in the list instead
    // of being dropped.
    g->FileAssoc()->SetLines({".db3", "", ".sqlite"});
    TFontData* f = g->GridFont();
    f->SetCharset(134);
    f->SetColor(0x0000FF);
    f->SetHeight(-13);
    f->SetName("WenQuanYi Micro Hei");
    f->SetOrientation(900);
    f->SetPitch(fpFixed);
    f->SetStyle(fsBold | fsUnderline);
    f->SetQuality(fqClearType);
    g->SetFormWidth(1024);
    g->SetFormHeight(768);
    g->SetFormLeft(-8);
    g->SetFormTop(20);

    TDBItem* db = c.Databases()->Add();
    // The ampersand and angle brackets have to be escaped in XML and come back unchanged.
    db->SetDatabaseName("/home/user/Chinook & Co <1>.db3");
    db->SetDbAlias("Chinook");
    db->SetCountChanges(true);
    db->SetEmptyResultCallbacks(true);
    db->SetFullColumnNames(true);
    db->SetTempStore(stsMemory);
    db->SetJournalMode("WAL");
    db->SetTempDir("/tmp");
    // This option and the next two are true in a new registration, so false is the value that
    // shows they are stored.
    db->SetLegacyFileFormat(false);
    db->SetAutoIndex(false);
    db->SetForeignKey(false);
    db->SetSecureDelete(true);
    db->SetEncoding(seUtf8);
    db->SetCaseSensitiveLike(true);
    db->SetLockingMode(slExclusive);
    db->SetAutoVacuum(true);
    db->SetIncreVacuum(true);
    db->SetMaxPageCount(2048);
    db->SetAutoCheckpointFrames(-1);
    db->SetRecursiveTriggers(false);
    // A registration holds a list of the same item type for its attached databases, so this
    // exercises a collection nested inside a collection item.
    TDBItem* attached = db->Databases()->Add();
    attached->SetDatabaseName("/home/user/Archive.db3");
    attached->SetDbAlias("Archive");
    db->Databases()->Add()->SetDatabaseName(":memory:");
    TDBItem* memory = c.Databases()->Add();
    memory->SetDatabaseName(":memory:");
    memory->SetDbAlias("Memory Database");

    TSQLEditorOptions* e = c.SQLEditorOptions();
    e->SetShowLineNumber(false);
    e->SetSQLHistoryCount(31);
    e->SetFontName("DejaVu Sans Mono");
    e->SetFontSize(12);
    e->SetMaxDataSize(65536);
    e->SetBusyTimeOut(0);
    e->SetSyntaxCheck(false);
    e->SetKeywordComplete(false);
    e->SetParenthesisMatch(false);
    e->SetSchemaComplete(false);
    e->SetKWCase(fcFirstUpper);
    e->SetIdentCase(fcLower);
    e->SetCommaNewline(false);
    e->SetCommaNewlineAmount(3);

    TToolItem* tool = c.CustomTools()->Add();
    tool->SetTitle("Shell \"here\"");
    tool->SetFileName("/usr/bin/xterm");
    tool->SetWorkingDir("/home/user");
    tool->SetParameters("-e 'sqlite3 $FILE'");
    c.CustomTools()->Add(); // an empty tool is still an item

    TExtensionItem* ext = c.Extensions()->Add();
    ext->SetExtension("ICU");
    ext->SetLibraryFile("/usr/lib/libicu-sqlite.so");

    TMapItem* m = c.Mappings()->Add();
    m->SetDataType("INTEGER");
    m->SetFieldType(ftLargeint);
    m = c.Mappings()->Add();
    m->SetDataType("datetime");
    m->SetFieldType(ftDateTime);
    m->SetEnabled(false);

    TDataTypeOptions* d = c.DataTypeOptions();
    d->SetTwoDigitYearCenturyWindow(30);
    d->SetDateFormat(sdfSQLite);
    d->SetOutputFormat(dof12);
    d->SetOutputDateFormat(dof2);
    d->SetOutputTimeFormat(dof10);
}

QByteArray Golden() {
    QFile f(qEnvironmentVariable("CORVALE_SOURCE_DIR") + "/tests/lib/data/Config.golden.xml");
    // EXPECT is used because ASSERT cannot return from a function with a result. If
    // CORVALE_SOURCE_DIR is not set properly, the failure names the path tried and the comparison
    // then runs against empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
    return f.readAll();
}

} // namespace

TEST_F(ConfigFolder, GoldenFileHoldsEveryKindAndLoadsBackEqual) {
    TConfiguration c;
    FillEverything(c);
    c.SaveToFile(File());
    const QByteArray written = Read(File());
    // Compares whole documents, so a change in element order, indentation or line ends fails just
    // as a wrong value does. An intended change of the format needs a new golden file.
    EXPECT_EQ(written, Golden());

    // Starts from constructor values, not from FillEverything, so an option that the load skipped
    // shows up as a difference in the second document.
    TConfiguration back;
    ASSERT_TRUE(back.LoadFromFile(File()));
    EXPECT_EQ(WritePropsDocument(back), written);
    // A few values checked one by one as well, so a failure names the value.
    EXPECT_EQ(back.GeneralOptions()->FileAssoc()->Lines(), QStringList({".db3", "", ".sqlite"}));
    EXPECT_EQ(back.GeneralOptions()->GridFont()->Style(), fsBold | fsUnderline);
    EXPECT_EQ(back.GeneralOptions()->GridFont()->Charset(), 134);
    // ASSERT, because the lines below index into the list and must not run when items are missing.
    ASSERT_EQ(back.Databases()->Count(), 2);
    EXPECT_EQ(back.Databases()->Items(0)->DatabaseName(), "/home/user/Chinook & Co <1>.db3");
    EXPECT_EQ(back.Databases()->Items(0)->AutoCheckpointFrames(), -1);
    ASSERT_EQ(back.Databases()->Items(0)->Databases()->Count(), 2);
    EXPECT_EQ(back.Databases()->Items(0)->Databases()->Items(0)->DbAlias(), "Archive");
    EXPECT_EQ(back.Databases()->Items(1)->Databases()->Count(), 0);
    EXPECT_EQ(back.CustomTools()->Items(0)->Parameters(), "-e 'sqlite3 $FILE'");
    EXPECT_EQ(back.CustomTools()->Count(), 2);
    EXPECT_FALSE(back.Mappings()->Items(1)->Enabled());
    EXPECT_EQ(back.Mappings()->Items(1)->FieldType(), ftDateTime);
    EXPECT_EQ(back.DataTypeOptions()->DateSeparator(), u'.');
    EXPECT_EQ(back.DataTypeOptions()->OutputTimeFormat(), dof10);
    EXPECT_EQ(back.SQLEditorOptions()->KWCase(), fcFirstUpper);
}

TEST_F(ConfigFolder, ConstructorValuesWriteTheDocumentedSkeleton) {
    TConfiguration c;
    FixLocaleValues(c);
    // Fixes the byte order mark, the CRLF line ends and the two-space indentation. Options such as
    // KeywordComplete have no declared default and are written even at their constructor value,
    // while SQLHistoryCount sits at its default of 30 and is absent. Empty collections such as
    // Databases get no element, but the FileAssoc string list is written with Count="0".
    const QByteArray expected = "\xEF\xBB\xBF<data PropFormat=\"node\">\r\n"
                                "  <TConfiguration>\r\n"
                                "    <GeneralOptions>\r\n"
                                "      <Language>en</Language>\r\n"
                                "      <NotRememberForm>0</NotRememberForm>\r\n"
                                "      <Encoding>emUnicode</Encoding>\r\n"
                                "      <FileAssoc Count=\"0\"/>\r\n"
                                "      <GridFont>\r\n"
                                "        <Charset>1</Charset>\r\n"
                                "        <Color>-16777208</Color>\r\n"
                                "        <Height>0</Height>\r\n"
                                "        <Style>[]</Style>\r\n"
                                "      </GridFont>\r\n"
                                "    </GeneralOptions>\r\n"
                                "    <SQLEditorOptions>\r\n"
                                "      <FontName>Courier New</FontName>\r\n"
                                "      <KeywordComplete>1</KeywordComplete>\r\n"
                                "      <ParenthesisMatch>1</ParenthesisMatch>\r\n"
                                "      <SchemaComplete>1</SchemaComplete>\r\n"
                                "      <KWCase>fcUpper</KWCase>\r\n"
                                "      <IdentCase>fcUnchange</IdentCase>\r\n"
                                "      <CommaNewline>1</CommaNewline>\r\n"
                                "      <CommaNewlineAmount>1</CommaNewlineAmount>\r\n"
                                "    </SQLEditorOptions>\r\n"
                                "    <DataTypeOptions>\r\n"
                                "      <TimeAMString>AM</TimeAMString>\r\n"
                                "      <TimePMString>PM</TimePMString>\r\n"
                                "      <ShortDateFormat>DD/MM/YYYY</ShortDateFormat>\r\n"
                                "      <ShortTimeFormat>HH:NN:SS</ShortTimeFormat>\r\n"
                                "      <DateSeparator>.</DateSeparator>\r\n"
                                "      <TimeSeparator>:</TimeSeparator>\r\n"
                                "      <TwoDigitYearCenturyWindow>50</TwoDigitYearCenturyWindow>\r\n"
                                "      <DateFormat>sdfStandard</DateFormat>\r\n"
                                "      <OutputFormat>dof6</OutputFormat>\r\n"
                                "      <OutputDateFormat>dof1</OutputDateFormat>\r\n"
                                "      <OutputTimeFormat>dof9</OutputTimeFormat>\r\n"
                                "    </DataTypeOptions>\r\n"
                                "  </TConfiguration>\r\n"
                                "</data>\r\n";
    EXPECT_EQ(WritePropsDocument(c), expected);

    // A value equal to its declared default is left out; one off it appears.
    c.SQLEditorOptions()->SetSQLHistoryCount(31);
    EXPECT_TRUE(WritePropsDocument(c).contains("      <SQLHistoryCount>31</SQLHistoryCount>\r\n"));
}

TEST_F(ConfigFolder, MissingElementsTakeTheDeclaredDefaults) {
    // Every object element is there but empty: each property takes its
    // declared default, or the type's value when it has none.
    Write(File(), "<data PropFormat=\"node\"><TConfiguration><GeneralOptions/><SQLEditorOptions/>"
                  "<DataTypeOptions/><Databases><o/></Databases></TConfiguration></data>");
    TConfiguration c;
    // Both are moved off their defaults first, so the checks below prove that an empty object
    // element resets its properties and does not merely leave them alone.
    c.GeneralOptions()->SetFormWidth(5);
    c.GeneralOptions()->FileAssoc()->SetLines({"x"});
    ASSERT_TRUE(c.LoadFromFile(File()));

    const TSQLEditorOptions* e = c.SQLEditorOptions();
    // The constructor sets "Courier New", as the skeleton test shows. Constructor values and the
    // values for absent elements are two separate sets, and this test pins the second one.
    EXPECT_EQ(e->FontName(), "");
    EXPECT_FALSE(e->KeywordComplete());
    EXPECT_FALSE(e->ParenthesisMatch());
    EXPECT_FALSE(e->SchemaComplete());
    EXPECT_FALSE(e->CommaNewline());
    // The constructor value is fcUpper, so a file that lacks the element changes the keyword case
    // to fcUnchange.
    EXPECT_EQ(e->KWCase(), fcUnchange);
    EXPECT_EQ(e->IdentCase(), fcUnchange);
    // Without a declared default this integer becomes INT_MIN, not the 1 that the constructor
    // sets.
    EXPECT_EQ(e->CommaNewlineAmount(), INT_MIN);
    EXPECT_TRUE(e->ShowLineNumber()); // declared defaults equal the constructor values
    EXPECT_EQ(e->SQLHistoryCount(), 30);
    EXPECT_EQ(e->FontSize(), 10);
    EXPECT_EQ(e->MaxDataSize(), 8192);
    EXPECT_EQ(e->BusyTimeOut(), 10);
    EXPECT_TRUE(e->SyntaxCheck());

    const TGeneralOptions* g = c.GeneralOptions();
    EXPECT_EQ(g->Language(), "");
    EXPECT_FALSE(g->NotRememberForm());
    EXPECT_EQ(g->Encoding(), emUnicode);
    EXPECT_EQ(g->FileAssoc()->Count(), 0);
    EXPECT_EQ(g->FormWidth(), 0);

    const TDataTypeOptions* d = c.DataTypeOptions();
    EXPECT_EQ(d->TimeAMString(), "");
    EXPECT_EQ(d->TimePMString(), "");
    EXPECT_EQ(d->ShortDateFormat(), "");
    EXPECT_EQ(d->ShortTimeFormat(), "");
    // An absent character option becomes the null character, which the save at the end of this
    // test must be able to write and read back.
    EXPECT_TRUE(d->DateSeparator().isNull());
    EXPECT_TRUE(d->TimeSeparator().isNull());
    // The constructor value is 50; the absent element gives 0 here, not INT_MIN as for
    // CommaNewlineAmount.
    EXPECT_EQ(d->TwoDigitYearCenturyWindow(), 0);
    EXPECT_EQ(d->DateFormat(), sdfStandard);
    // Constructor values are dof6 here and dof9 for the time format, but absent elements give dof1
    // in both cases.
    EXPECT_EQ(d->OutputFormat(), dof1);
    EXPECT_EQ(d->OutputDateFormat(), dof1);
    EXPECT_EQ(d->OutputTimeFormat(), dof1);
    EXPECT_TRUE(d->FormatSettings().DateSeparator.isNull()); // the record follows the setters

    // The bare "o" element still counts as one registration, although it carries no values at all.
    ASSERT_EQ(c.Databases()->Count(), 1);
    const TDBItem* db = c.Databases()->Items(0);
    // A new registration holds 1073741823 pages and 1000 frames, as the DbSettings test shows. One
    // read from an element without these values gets INT_MIN for both.
    EXPECT_EQ(db->MaxPageCount(), INT_MIN);
    EXPECT_EQ(db->AutoCheckpointFrames(), INT_MIN);
    EXPECT_TRUE(db->LegacyFileFormat());
    EXPECT_TRUE(db->AutoIndex());
    EXPECT_TRUE(db->ForeignKey());
    EXPECT_TRUE(db->RecursiveTriggers());
    EXPECT_FALSE(db->CaseSensitiveLike());
    EXPECT_EQ(db->TempStore(), stsDefault);
    EXPECT_EQ(db->Encoding(), seAnsi);

    // What a file without its own defaults gives round-trips: character 0 included.
    c.SaveToFile(File());
    TConfiguration again;
    ASSERT_TRUE(again.LoadFromFile(File()));
    // The second object starts from constructor values, so equal documents show that INT_MIN and
    // the null characters were really stored and read.
    EXPECT_EQ(WritePropsDocument(again), WritePropsDocument(c));
}

TEST_F(ConfigFolder, MissingObjectElementsKeepTheirValuesCollectionsEmpty) {
    TConfiguration c;
    FixLocaleValues(c);
    c.SQLEditorOptions()->SetFontName("Mono");
    c.Databases()->Add()->SetDbAlias("gone");
    // The document also lacks the PropFormat attribute, and the load must accept that. An absent
    // object element leaves its object untouched, while an absent collection element empties the
    // collection.
    Write(File(),
          "<data><TConfiguration><Mappings><o><DataType>int</DataType><FieldType>ftInteger</FieldType>"
          "</o></Mappings></TConfiguration></data>");
    ASSERT_TRUE(c.LoadFromFile(File()));
    EXPECT_EQ(c.SQLEditorOptions()->FontName(), "Mono");
    EXPECT_EQ(c.DataTypeOptions()->DateSeparator(), u'.');
    EXPECT_EQ(c.Databases()->Count(), 0);
    ASSERT_EQ(c.Mappings()->Count(), 1);
    EXPECT_TRUE(c.Mappings()->Items(0)->Enabled() == false); // Boolean without a default: false

    // Without a TConfiguration element nothing is read at all.
    Write(File(), "<data PropFormat=\"node\"/>");
    // Added before the load so that a collection emptied too early would be noticed: when
    // LoadFromFile returns false, the list must still hold this item.
    c.Databases()->Add()->SetDbAlias("stays");
    EXPECT_FALSE(c.LoadFromFile(File()));
    EXPECT_EQ(c.Databases()->Count(), 1);
}

TEST_F(ConfigFolder, InvalidValuesInTheFileGiveTheirTexts) {
    struct Case {
        const char* name;
        QByteArray options;
        QString message;
    };
    // Each text is wrong in its own way: "10pt" has trailing letters, "True" is not the 0 or 1
    // that the file uses, "upper" is not a full enumeration name such as fcUpper, "ftNothing"
    // names no field type, and 70000 is a well-formed number outside the option's range.
    const Case cases[] = {
        {"integer", "<SQLEditorOptions><FontSize>10pt</FontSize></SQLEditorOptions>",
         "Invalid integer value (10pt)."},
        {"boolean", "<SQLEditorOptions><SyntaxCheck>True</SyntaxCheck></SQLEditorOptions>",
         "Invalid boolean value (True)."},
        {"enumeration", "<SQLEditorOptions><KWCase>upper</KWCase></SQLEditorOptions>",
         "Invalid property element: upper"},
        {"field-type", "<Mappings><o><FieldType>ftNothing</FieldType></o></Mappings>",
         "Invalid property element: ftNothing"},
        {"century",
         "<DataTypeOptions><TwoDigitYearCenturyWindow>70000</TwoDigitYearCenturyWindow></DataTypeOptions>",
         "Invalid integer value (70000)."},
    };
    for (const Case& c : cases) {
        // The valid language comes ahead of the faulty option, so the test can tell how far the
        // load got before it failed.
        Write(File(), "<data PropFormat=\"node\"><TConfiguration><GeneralOptions><Language>ja</Language>"
                      "</GeneralOptions>" +
                          c.options + "</TConfiguration></data>");
        TConfiguration config;
        try {
            config.LoadFromFile(File());
            // Reached only when the load does not throw, which would mean that the invalid value
            // was accepted.
            ADD_FAILURE() << c.name;
        } catch (const EPropStorage& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
            // A failed load is not rolled back: values read before the bad one stay in the object.
            // Load relies on the same behaviour when it keeps what it could read.
            EXPECT_EQ(config.GeneralOptions()->Language(), "ja") << c.name;
        }
    }
    // An unknown format name is refused by exception, even though the rest of the document is well
    // formed.
    Write(File(), "<data PropFormat=\"auto\"><TConfiguration/></data>");
    TConfiguration config;
    EXPECT_THROW(config.LoadFromFile(File()), EPropStorage);
}

TEST_F(ConfigFolder, FirstLoadCreatesFolderAndFileOwnerOnly) {
    // Guards the precondition: if the folder already existed, its mode below would say nothing
    // about how Load creates it.
    ASSERT_FALSE(QFileInfo::exists(Folder()));
    TConfiguration c;
    FixLocaleValues(c);
    c.Load();
    ASSERT_TRUE(QFileInfo::exists(File()));
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Mode(Folder()), 0700u);
    // A file that does not exist yet is the normal first start, not a problem, so nothing may be
    // reported.
    EXPECT_TRUE(sink_.errors.isEmpty()) << qPrintable(sink_.errors.join('\n'));
    EXPECT_TRUE(c.LoadProblem().isEmpty());

    TConfiguration fresh;
    FixLocaleValues(fresh);
    // With no file to read, Load leaves the constructor values as they are and writes exactly
    // those.
    EXPECT_EQ(WritePropsDocument(c), WritePropsDocument(fresh));
    EXPECT_EQ(Read(File()), WritePropsDocument(fresh));
    EXPECT_EQ(TConfiguration::GetConfigFile(), File());
    EXPECT_EQ(TConfiguration::GetHighlightFile(), Folder() + "/Corvale.hgl");
}

TEST_F(ConfigFolder, SaveReplacesAtomicallyWithMode0600) {
    Write(File(), "old");
    // Starts the file at 0644, so the 0600 checked below must come from the save and cannot be
    // left over from the old file.
    ASSERT_TRUE(QFile::setPermissions(File(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Likewise the folder starts at 0705, and the save has to narrow it to 0700.
    ASSERT_TRUE(QFile::setPermissions(Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
    TConfiguration c;
    c.Save();
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Mode(Folder()), 0700u);
    EXPECT_EQ(Read(File()), WritePropsDocument(c));
    // Hidden entries are included so that a temporary file left behind by the save would be found,
    // even one whose name starts with a dot.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"Config.Xml"}));

    // A value the file cannot carry: the save fails and the old file stays whole.
    const QByteArray before = Read(File());
    // XML 1.0 does not allow the control character U+0001, so the document cannot be written and
    // the save has to throw.
    c.CustomTools()->Add()->SetTitle(QStringLiteral("bad\x01"));
    EXPECT_THROW(c.Save(), EPropStorage);
    EXPECT_EQ(Read(File()), before);
    // The failed save must clean up after itself as well and leave no partial file beside the old
    // one.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"Config.Xml"}));
}

TEST_F(ConfigFolder, CorruptOrEmptyFileIsKeptAsideAndReported) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Covers four kinds of damage: no content, a document cut off in the middle, well-formed XML
    // with an invalid boolean, and well-formed XML that has no TConfiguration element.
    const Case cases[] = {
        {"empty", ""},
        {"truncated",
         "\xEF\xBB\xBF<data PropFormat=\"node\">\r\n  <TConfiguration>\r\n    <Databases>\r\n      <o>\r\n"
         "        <DatabaseName>/data/keep.db3</DatabaseName>\r\n"},
        {"bad-value", "<data><TConfiguration><Databases><o><DatabaseName>/data/keep.db3</DatabaseName>"
                      "<CountChanges>maybe</CountChanges></o></Databases></TConfiguration></data>"},
        {"foreign", "<settings><entry>keep.db3</entry></settings>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's folder, otherwise its kept-aside file would be counted in
        // this case too. Write makes the folder again.
        QDir(Folder()).removeRecursively();
        sink_.errors.clear();
        Write(File(), c.content);

        TConfiguration config;
        config.Load();
        // Load turns the failure into one message and returns normally, whereas LoadFromFile
        // throws or returns false and leaves the reaction to its caller.
        ASSERT_EQ(sink_.errors.size(), 1);
        EXPECT_EQ(sink_.errors[0], config.LoadProblem());
        EXPECT_TRUE(config.LoadProblem().contains(File()));
        const QStringList aside = KeptAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(config.KeptAsideFile(), Folder() + "/" + aside[0]);
        EXPECT_TRUE(config.LoadProblem().contains(aside[0]));

        // The next save writes a new file; the user's file is still there, unchanged.
        config.Save();
        // Read only after the save, to show that writing the new file did not touch the one moved
        // aside.
        EXPECT_EQ(Read(config.KeptAsideFile()), c.content);
        TConfiguration reread;
        EXPECT_TRUE(reread.LoadFromFile(File()));
        // The QByteArray wrapper makes this a comparison of the text; two plain char pointers
        // would be compared by address.
        if (QByteArray(c.name) == "bad-value") {
            // What was read before the bad value is kept.
            ASSERT_EQ(config.Databases()->Count(), 1);
            // DatabaseName stands before the invalid CountChanges in the same item, so even the
            // half-read registration stays in the list.
            EXPECT_EQ(config.Databases()->Items(0)->DatabaseName(), "/data/keep.db3");
        }
    }
}

TEST_F(ConfigFolder, UnreadableFileIsKeptAsideToo) {
    QDir().mkpath(File()); // a folder where the file should be cannot be read as a file
    TConfiguration c;
    c.Load();
    ASSERT_EQ(sink_.errors.size(), 1);
    ASSERT_EQ(KeptAside().size(), 1);
    c.Save();
    // Moving the folder aside frees the path, so the save can put a regular file there while the
    // folder survives under its new name.
    EXPECT_TRUE(QFileInfo(File()).isFile());
    EXPECT_TRUE(QFileInfo(c.KeptAsideFile()).isDir());
}

// Runs the scenario as an ordinary user: root may rename in a read-only folder.
// Returns a text naming the first check that failed, empty when all held.
QString NeverOverwrittenScenario(const QString& folder, const QString& file) {
    // The scenario reports by returned text and not by gtest checks, because a failure recorded in
    // the forked child would not reach the parent's test result.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    if (!QDir().mkpath(folder) || !write(file, "not xml")) return "setup";
    // Read and execute rights let the file be found and read, but without the write right nothing
    // in the folder can be renamed, so Load fails to move the file aside.
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        return "read-only folder";
    RecordingSink sink;
    IMessageSink* previous = SetMessageSink(&sink);
    TConfiguration c;
    c.Load();
    // Put back before the first check, so that no early return leaves the global pointer on the
    // local sink.
    SetMessageSink(previous);
    // An empty KeptAsideFile is the sign that the move failed; the user still gets one message
    // about it.
    if (sink.errors.size() != 1 || !c.KeptAsideFile().isEmpty()) return "reported once, not kept aside";
    // The folder is writable again, so a refusal by Save must come from the failed move that the
    // object remembers and not from the folder's permissions.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    try {
        c.Save();
        // Arriving here means that Save went through, which could have destroyed the only copy of
        // the user's file.
        return "save refused";
    } catch (const Exception&) {
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != "not xml") return "file unchanged";
    return QString();
}

TEST_F(ConfigFolder, FileThatCannotBeMovedAsideIsNeverOverwritten) {
    if (geteuid() != 0) {
        EXPECT_EQ(NeverOverwrittenScenario(Folder(), File()), QString());
        return;
    }
    // As root, run it in a child process under the "nobody" user id.
    ASSERT_EQ(chmod(QFile::encodeName(home_.path()).constData(), 0777), 0);
    // Empties the output buffers before the fork, so that the child does not inherit pending text
    // that it could print a second time.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, because setgid would be refused once setuid has given up
        // root. Exit code 2 tells a failed switch from a failed check, which gives 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        QString failed = NeverOverwrittenScenario(Folder(), File());
        if (!failed.isEmpty()) std::fprintf(stderr, "failed: %s\n", qPrintable(failed));
        // _exit ends the child without running destructors or exit handlers, so the child does not
        // delete the temporary folder that the parent's fixture still owns.
        _exit(failed.isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit; a child killed by a signal fails
    // here instead.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ConfigFolder, ScopeLoadsAndSavesTheProgramWideInstance) {
    EXPECT_EQ(Configuration(), nullptr);
    {
        // The constructor publishes the instance and loads it, which creates the file on this
        // first run.
        TConfigurationScope scope;
        ASSERT_NE(Configuration(), nullptr);
        EXPECT_TRUE(QFileInfo::exists(File()));
        // A second scope is refused while one is alive, and the refusal must leave the first
        // instance in place, as the next line goes on using it.
        EXPECT_THROW(TConfigurationScope(), Exception);
        // There is no call to Save here, so finding this alias in the file afterwards proves that
        // the end of the scope wrote it.
        Configuration()->Databases()->Add()->SetDbAlias("Sample");
    }
    EXPECT_EQ(Configuration(), nullptr);
    TConfiguration c;
    ASSERT_TRUE(c.LoadFromFile(File()));
    ASSERT_EQ(c.Databases()->Count(), 1);
    EXPECT_EQ(c.Databases()->Items(0)->DbAlias(), "Sample");
}

TEST_F(ConfigFolder, ReloadDiscardsUnsavedChanges) {
    TConfiguration c;
    c.GeneralOptions()->GridFont()->SetName("Saved");
    c.Save();
    c.GeneralOptions()->GridFont()->SetName("Changed in the dialog");
    c.Databases()->Add();
    // Load works on an object already in use, not just on a fresh one. The list was empty when
    // saved, so the file has no Databases element, and the load empties such a collection,
    // dropping the added item.
    c.Load();
    EXPECT_EQ(c.GeneralOptions()->GridFont()->Name(), "Saved");
    EXPECT_EQ(c.Databases()->Count(), 0);
}

TEST(Configuration, UpdateDateFormatSetsTheProcessWideSettings) {
    // FormatSettings() gives access to the one process-wide record, so a copy is kept and written
    // back at the end; other tests would otherwise see these values.
    const TFormatSettings saved = FormatSettings();
    TConfiguration c;
    QSignalSpy spy(&c, &TConfiguration::DateFormatChanged);
    TDataTypeOptions* d = c.DataTypeOptions();
    d->SetShortDateFormat("DD/MM/YYYY");
    d->SetShortTimeFormat("H:NN AMPM");
    d->SetDateSeparator(u'.');
    d->SetTimeAMString("vorm.");
    d->SetTwoDigitYearCenturyWindow(20);

    c.UpdateDateFormat();
    EXPECT_EQ(FormatSettings().ShortDateFormat, "DD/MM/YYYY");
    // The long format is the short date, a space and the short time: "DD/MM/YYYY" and "H:NN AMPM"
    // give "DD/MM/YYYY H:NN AMPM".
    EXPECT_EQ(FormatSettings().LongDateFormat, "DD/MM/YYYY H:NN AMPM");
    EXPECT_EQ(FormatSettings().ShortTimeFormat, "H:NN AMPM");
    EXPECT_EQ(FormatSettings().LongTimeFormat, "H:NN AMPM");
    EXPECT_EQ(FormatSettings().DateSeparator, u'.');
    EXPECT_EQ(FormatSettings().TimeAMString, "vorm.");
    EXPECT_EQ(FormatSettings().TwoDigitYearCenturyWindow, 20);

    d->SetDateFormat(sdfSQLite);
    c.UpdateDateFormat();
    // sdfSQLite puts fixed formats and separators in place of the options, so the "." set above
    // gives way to "-".
    EXPECT_EQ(FormatSettings().ShortDateFormat, "YYYY-MM-DD");
    EXPECT_EQ(FormatSettings().LongDateFormat, "YYYY-MM-DD HH:NN:SS");
    EXPECT_EQ(FormatSettings().ShortTimeFormat, "HH:NN:SS");
    EXPECT_EQ(FormatSettings().DateSeparator, u'-');
    EXPECT_EQ(FormatSettings().TimeSeparator, u':');
    // The choice of date format does not affect the AM text, which still comes from the options.
    EXPECT_EQ(FormatSettings().TimeAMString, "vorm.");
    // One signal for each UpdateDateFormat call; the setters used in between emit none.
    EXPECT_EQ(spy.count(), 2);
    FormatSettings() = saved;
}

TEST(Configuration, AssignCopiesContentsIntoTheOwnedObjects) {
    TConfiguration a, b;
    FillEverything(a);
    TGeneralOptions* ownGeneral = b.GeneralOptions();
    TFontData* ownFont = b.GeneralOptions()->GridFont();
    CopyPublishedProps(&a, &b);
    // The copy fills the objects that b already owns and does not swap pointers, so pointers taken
    // before it stay valid and a and b share nothing.
    EXPECT_EQ(b.GeneralOptions(), ownGeneral);
    EXPECT_EQ(b.GeneralOptions()->GridFont(), ownFont);
    EXPECT_EQ(WritePropsDocument(b), WritePropsDocument(a));
    // Deep copies: changing the source afterwards leaves the copy alone.
    a.Databases()->Items(0)->Databases()->Items(0)->SetDbAlias("changed");
    a.GeneralOptions()->FileAssoc()->SetLines({});
    EXPECT_EQ(b.Databases()->Items(0)->Databases()->Items(0)->DbAlias(), "Archive");
    // The three entries include the blank one, and emptying the source's list does not reach them.
    EXPECT_EQ(b.GeneralOptions()->FileAssoc()->Count(), 3);
}

TEST(Configuration, InitDateTimeTakesTheLocaleWithoutTouchingTheRecord) {
    TDataTypeOptions d;
    d.SetDateFormat(sdfSQLite);
    // Set through the setter, which also updates the record; the check on FormatSettings() below
    // looks for exactly this character.
    d.SetDateSeparator(u'#');
    d.SetOutputFormat(dof3);
    d.InitDateTime(QLocale(QLocale::German, QLocale::Germany));
    // German dates are written with dots, but the format keeps "/" and the dot is held in the
    // separator property.
    EXPECT_EQ(d.ShortDateFormat(), "DD/MM/YY");
    EXPECT_EQ(d.DateSeparator(), u'.');
    EXPECT_EQ(d.ShortTimeFormat(), "HH:NN:SS");
    EXPECT_EQ(d.TimeSeparator(), u':');
    EXPECT_EQ(d.TwoDigitYearCenturyWindow(), 50);
    // The output formats go back to the constructor values, so the dof3 set above is lost, while
    // DateFormat keeps sdfSQLite.
    EXPECT_EQ(d.OutputFormat(), dof6);
    EXPECT_EQ(d.OutputDateFormat(), dof1);
    EXPECT_EQ(d.OutputTimeFormat(), dof9);
    EXPECT_EQ(d.DateFormat(), sdfSQLite);
    // The property is now ".", yet the record still holds "#". InitDateTime changes the options
    // alone, unlike the setters and a load, which the record follows.
    EXPECT_EQ(d.FormatSettings().DateSeparator, u'#');
    // Joins the short date and time formats with a space, and does so even though sdfSQLite is
    // selected.
    EXPECT_EQ(d.DateTimeFormat(), "DD/MM/YY HH:NN:SS");
}

TEST(Configuration, FontSizeFollowsHeightAndIsNotStored) {
    TFontData f;
    f.SetSize(9);
    // The numbers fit 96 dots and 72 points to the inch: 9 * 96 / 72 = 12, stored as a negative
    // height. The other way round, 16 * 72 / 96 = 12 points.
    EXPECT_EQ(f.Height(), -12);
    EXPECT_EQ(f.Size(), 9);
    f.SetHeight(-16);
    EXPECT_EQ(f.Size(), 12);
    TGeneralOptions g;
    g.GridFont()->SetHeight(-16);
    // Size is worked out from Height, so the file carries the height alone and the two cannot
    // disagree after a load.
    EXPECT_FALSE(WritePropsDocument(g).contains("<Size>"));
}

// Keys of encrypted databases live in memory only: no stored property of the
// configuration may ever hold one.
TEST(Configuration, NoStoredPropertyHoldsAKeyOrPassword) {
    // The check reads the static class descriptions and needs no objects. A new class with stored
    // properties has to be added to this list to be covered.
    const QMetaObject* classes[] = {&TConfiguration::staticMetaObject,   &TGeneralOptions::staticMetaObject,
                                    &TFontData::staticMetaObject,        &TSQLEditorOptions::staticMetaObject,
                                    &TDataTypeOptions::staticMetaObject, &TDBItem::staticMetaObject,
                                    &TToolItem::staticMetaObject,        &TExtensionItem::staticMetaObject,
                                    &TMapItem::staticMetaObject};
    for (const QMetaObject* meta : classes)
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QString name = QString::fromLatin1(meta->property(i).name());
            // "Key" is compared as a whole name and not searched for, because ForeignKey and
            // KeywordComplete contain it and hold no secret.
            EXPECT_FALSE(name.contains("password", Qt::CaseInsensitive) ||
                         name.contains("passphrase", Qt::CaseInsensitive) ||
                         name.compare("Key", Qt::CaseInsensitive) == 0 || name.endsWith("HexKey"))
                << meta->className() << "." << name.toStdString();
        }
}

// The settings of a registered database: each row of the table names a stored
// property, and a new registration holds the row's default, the value it has
// always had; where the file leaves a value out when it is the default, the
// declared default is the same one.
TEST(DbSettings, RowsNamePropertiesAndHoldTheDefaultsOfANewRegistration) {
    const struct {
        const char* name;
        const char* pragma;
        QVariant value;
    } expected[] = {
        {"CountChanges", "count_changes", false},
        {"EmptyResultCallbacks", "empty_result_callbacks", false},
        {"FullColumnNames", "full_column_names", false},
        {"LegacyFileFormat", "legacy_file_format", true},
        {"AutoIndex", "automatic_index", true},
        {"ForeignKey", "foreign_keys", true},
        {"SecureDelete", "secure_delete", false},
        {"RecursiveTriggers", "recursive_triggers", true},
        {"CaseSensitiveLike", "case_sensitive_like", false},
        {"Encoding", "encoding", QVariant::fromValue(seAnsi)},
        {"TempStore", "temp_store", QVariant::fromValue(stsDefault)},
        {"JournalMode", "journal_mode", QString()},
        {"LockingMode", "locking_mode", QVariant::fromValue(slNormal)},
        {"AutoVacuum", "auto_vacuum", false},
        {"MaxPageCount", "max_page_count", 1073741823},
        {"AutoCheckpointFrames", "wal_autocheckpoint", 1000},
        {"IncreVacuum", "auto_vacuum", false},
        {"TempDir", "temp_store_directory", QString()},
    };
    // Must stop the test on a mismatch, since the loop uses one index for both tables and would
    // run past the end of a shorter expected list.
    ASSERT_EQ(std::size(expected), DbSettings.size());
    const TDBItem item;
    const QMetaObject* meta = item.metaObject();
    for (std::size_t i = 0; i < DbSettings.size(); ++i) {
        const TDbSetting& row = DbSettings[i];
        // Copies the name by its length, which gives the zero-terminated text that the property
        // lookup needs, whether or not the table's text is terminated.
        const QByteArray name(row.Name.data(), static_cast<qsizetype>(row.Name.size()));
        SCOPED_TRACE(name.constData());
        EXPECT_EQ(name, expected[i].name);
        EXPECT_EQ(row.Pragma, expected[i].pragma);

        const int index = meta->indexOfProperty(name.constData());
        // The lookup gives -1 for an unknown name, so a renamed property stops here before it is
        // read.
        ASSERT_GE(index, 0);
        const QVariant value = meta->property(index).read(&item);
        const QVariant& old = expected[i].value;
        switch (row.Type) {
        case TDbSettingType::Flag:
            EXPECT_EQ(value.toBool(), old.toBool());
            // The table holds each default as a number, so a flag is 1 or 0; ForeignKey, for
            // example, is true and has 1.
            EXPECT_EQ(row.Default, old.toBool() ? 1 : 0);
            break;
        case TDbSettingType::Number:
            EXPECT_EQ(value.toInt(), old.toInt());
            EXPECT_EQ(row.Default, old.toInt());
            break;
        case TDbSettingType::Text:
            // A number cannot hold a text default, so text rows carry 0 and the property itself
            // must be empty.
            EXPECT_EQ(value.toString(), QString());
            EXPECT_EQ(row.Default, 0);
            break;
        case TDbSettingType::TempStore:
        case TDbSettingType::Encoding:
        case TDbSettingType::Locking:
            // Compares the types as well, because toInt alone would accept a different enumeration
            // that happens to have the same number.
            EXPECT_EQ(value.metaType(), old.metaType());
            EXPECT_EQ(value.toInt(), old.toInt());
            EXPECT_EQ(row.Default, old.toInt());
            break;
        }

        const int declared = meta->indexOfClassInfo(("Default:" + name).constData());
        // Not every property declares a default, and -1 means there is none to compare. A declared
        // one is text and must match the number's digits, so a true flag is declared as "1".
        if (declared >= 0) {
            EXPECT_EQ(QByteArray(meta->classInfo(declared).value()), QByteArray::number(row.Default));
        }
    }
}
