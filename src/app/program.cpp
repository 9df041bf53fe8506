/*
 * Runs either a windowless setup or the normal graphical program, depending on the first
 * command-line argument. The setup path fills in the program-wide configuration, saves it, and
 * then builds the sample database if its path is among the registered ones. The graphical path
 * creates its helpers in an inner block, passes the first argument to the main window as the file
 * to open, and stays in the event loop until that ends. Both paths create a TConfigurationScope
 * before they use Configuration().
 */
#include "program.h"

#include "mainform.h"

#include "components/asqlite3db.h"
#include "db/dmglobal.h"
#include "db/logcollection.h"
#include "dba/nodedialogs.h"
#include "editor/sqlpopupeditor.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "lib/utils.h"
#include "ui/messagebox.h"
#include "ui/translate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

struct TDefaultMapping {
    const char* dataType;
    TFieldType fieldType;
};

// The declared type names that the type mapper knows from the start.
constexpr TDefaultMapping kDefaultMappings[] = {
    {"bigint", ftLargeint},   {"int", ftInteger},     {"integer", ftInteger},   {"smallint", ftSmallint},
    {"tinyint", ftByte},      {"decimal", ftFloat},   {"float", ftFloat},       {"numeric", ftFloat},
    {"currency", ftCurrency}, {"real", ftFloat},      {"datetime", ftDateTime}, {"timestamp", ftDateTime},
    {"date", ftDate},         {"time", ftTime},       {"blob", ftBlob},         {"clob", ftBlob},
    {"image", ftBlob},        {"graphic", ftGraphic}, {"memo", ftWideMemo},
};

void PrintError(const QString& text) {
    // The temporary byte array lives until the end of the full expression, so its pointer stays
    // valid during the call.
    std::fprintf(stderr, "corvale: %s\n", text.toLocal8Bit().constData());
}

} // namespace

bool IsInitSampleArgument(const QString& argument) {
    return argument.compare(QLatin1String("INITSAMPLE"), Qt::CaseInsensitive) == 0;
}

void AddTypeMapping(const QString& dataType, TFieldType fieldType, bool enabled) {
    TMapItem* item = Configuration()->Mappings()->Add();
    item->SetDataType(dataType);
    item->SetFieldType(fieldType);
    item->SetEnabled(enabled);
}

// The two parts are joined without a separator, so the folder has to come with its trailing slash.
QString SampleDatabaseFile() {
    return TConfiguration::GetAppDataFolder() + QLatin1String("Demos/Sample.db3");
}

void CompleteDefaultConfiguration() {
    TConfiguration& config = *Configuration();
    TMapCollection& mappings = *config.Mappings();
    // The defaults go into an empty collection only, so a second run adds no duplicates; it does
    // switch a disabled mapping back on.
    if (mappings.Count() > 0) {
        for (int i = 0; i < mappings.Count(); ++i)
            mappings.Items(i)->SetEnabled(true);
    } else {
        for (const TDefaultMapping& m : kDefaultMappings)
            AddTypeMapping(QString::fromLatin1(m.dataType), m.fieldType, true);
    }

    // Removing one of the two entries leaves a count of 1, and the removed one stays away.
    // Removing both gives 0, and both return on the next run.
    if (config.Databases()->Count() == 0) {
        TDBItem* sample = config.Databases()->Add();
        sample->SetDatabaseName(SampleDatabaseFile());
        sample->SetDbAlias(QStringLiteral("Sample"));
        TDBItem* memory = config.Databases()->Add();
        memory->SetDatabaseName(QStringLiteral(":memory:"));
        memory->SetDbAlias(QStringLiteral("Memory Database"));
    }

    config.DataTypeOptions()->InitDateTime();

    TSQLEditorOptions& editor = *config.SQLEditorOptions();
    // The editor options here and below are set on every run, whatever was stored before.
    editor.SetKeywordComplete(true);
    editor.SetParenthesisMatch(true);
    editor.SetSchemaComplete(true);

    // Only the two-letter language is kept: "en_US" becomes "en".
    config.GeneralOptions()->SetLanguage(CurrentLanguage().left(2).toLower());

    editor.SetKWCase(fcUpper);
    editor.SetIdentCase(fcUnchange);
    editor.SetCommaNewline(true);
    editor.SetCommaNewlineAmount(1);
}

void BuildSampleDatabase(const QString& fileName) {
    if (QFileInfo::exists(fileName)) return;
    QFile script(QStringLiteral(":/demos/Sample.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The sample database script is missing"));
    const QString sql = QString::fromUtf8(script.readAll());

    const QFileInfo target(fileName);
    if (!QDir().mkpath(target.absolutePath()))
        throw Exception(QStringLiteral("Can not create the folder %1").arg(target.absolutePath()));
    // Built under a temporary name and renamed at the end, so that a failure
    // leaves no half-built sample behind.
    const QString building = fileName + QLatin1String(".building");
    // A leftover of an interrupted run would already hold tables, and the script would then run
    // against them.
    QFile::remove(building);
    try {
        TASQLite3DB db;
        // The name ends in ".building", so SetDatabase finds a suffix and adds no default
        // extension.
        db.SetDatabase(building);
        db.SetConnected(true);
        db.SQLite3_ExecSQL(sql);
        db.SetConnected(false);
    } catch (...) {
        // Unwinding has already destroyed db, and with it closed the connection, before this
        // removal runs.
        QFile::remove(building);
        throw;
    }
    // QFile::rename does not overwrite, so a target that appeared in the meantime also ends here.
    if (!QFile::rename(building, fileName)) {
        QFile::remove(building);
        throw Exception(QStringLiteral("Can not create %1").arg(fileName));
    }
}

int RunInitSample() {
    CompleteDefaultConfiguration();
    // Saved before the build, so a failed sample returns 1 but keeps the completed configuration.
    Configuration()->Save();
    // The sample is built only while it is registered: a user who removed it
    // does not get it back.
    const QString sample = SampleDatabaseFile();
    const TDBCollection& databases = *Configuration()->Databases();
    for (int i = 0; i < databases.Count(); ++i) {
        if (databases.Items(i)->DatabaseName() == sample) {
            try {
                BuildSampleDatabase(sample);
            } catch (const std::exception& e) {
                PrintError(
                    QStringLiteral("the sample database was not built: %1").arg(QString::fromUtf8(e.what())));
                return 1;
            }
            break;
        }
    }
    return 0;
}

int CorvaleMain(int argc, char** argv) {
    MaskFPUExceptions();
    // Only the first argument counts.
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    if (IsInitSampleArgument(first)) {
        // A core application needs no display, so this mode also works in a plain console.
        QCoreApplication app(argc, argv);
        InitTranslation(ProgramLocaleFolder());
        try {
            TConfigurationScope configuration;
            return RunInitSample();
        } catch (const std::exception& e) {
            PrintError(QString::fromUtf8(e.what()));
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    InitTranslation(ProgramLocaleFolder());
    TMessageBoxSink messageBoxes;
    SetMessageSink(&messageBoxes);
    InstallSqlTextPopupEditor();
    int result = 0;
    {
        // The objects in this block are destroyed in reverse order, the main window first, while
        // the message sink is still installed.
        TNodeDialogsScope nodeDialogs;
        TConfigurationScope configuration;
        TdmGlobal dataModule; // before the main window, as its windows rely on it
        SetSqlLog(&LogCollection());
        TSqliteForm mainForm;
        // A file that is not there is reported when the window shows.
        if (!first.isEmpty()) mainForm.SetInitDbFile(first);
        mainForm.show();
        result = app.exec();
    }
    // The sink is a local object, so its pointer is withdrawn before it goes out of scope.
    SetMessageSink(nullptr);
    return result;
}
