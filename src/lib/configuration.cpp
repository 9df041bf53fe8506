/*
 * Keeps the user's settings in memory, moves them to and from the configuration file, and derives
 * the process-wide date formats from them. TConfigurationScope creates the one TConfiguration,
 * publishes it through Configuration(), loads it, and saves it again on leaving. Loading parses
 * the file straight into the live object, and both loading and saving run UpdateDateFormat. The
 * file name of an unreadable file that could not be moved away links the two directions: Load sets
 * or clears it, and Save refuses to write while it matches. The options classes copy contents
 * between objects and leave their owned sub-objects in place.
 */
#include "configuration.h"

#include "exception.h"
#include "gettext.h"
#include "messages.h"
#include "propstorage.h"
#include "publishedprops.h"
#include "utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

// ---------------------------------------------------------------------------
// TFontData

int TFontData::Size() const {
    // A height of -13 gives 13 * 72 / 96 = 9.75, so 10 points. The minus sign means that a
    // positive height yields a negative size.
    return static_cast<int>(std::lround(-fHeight * 72.0 / 96.0));
}

void TFontData::SetSize(int points) {
    // 10 points give 13.33, stored as -13, which Size() turns back into 10. The reverse does not
    // hold for every height: -14 reads as 11 points, and setting 11 stores -15.
    fHeight = -static_cast<int>(std::lround(points * 96.0 / 72.0));
}

// Copies field by field, so a new stored field has to be added here too. Size needs no line
// because it is computed from fHeight.
void TFontData::Assign(const TFontData& source) {
    fCharset = source.fCharset;
    fColor = source.fColor;
    fHeight = source.fHeight;
    fName = source.fName;
    fOrientation = source.fOrientation;
    fPitch = source.fPitch;
    fStyle = source.fStyle;
    fQuality = source.fQuality;
}

// ---------------------------------------------------------------------------
// TGeneralOptions

TGeneralOptions::TGeneralOptions()
    : fLanguage(SystemLanguage()), fFileAssoc(std::make_unique<TStringList>()),
      fGridFont(std::make_unique<TFontData>()) {}

TGeneralOptions::~TGeneralOptions() = default;

// Copies the strings into the owned list, so pointers obtained from FileAssoc() stay valid and the
// caller keeps its own list. Null changes nothing.
void TGeneralOptions::SetFileAssoc(TStringList* value) {
    if (value) fFileAssoc->Assign(*value);
}

void TGeneralOptions::SetGridFont(TFontData* value) {
    if (value) fGridFont->Assign(*value);
}

void TGeneralOptions::Assign(const TGeneralOptions& source) {
    if (&source == this) return;
    CopyPublishedProps(&source, this);
    fGridFont->Assign(*source.fGridFont);
}

QString TGeneralOptions::SystemLanguage() {
    // The messages locale decides the interface language; "C" and "POSIX" mean English.
    QLocale locale = QLocale::system();
    // Without this case the name "C" would come out as the language code "c".
    if (locale.language() == QLocale::C) return QStringLiteral("en");
    // The name has the form language_COUNTRY, so "de_DE" becomes "de".
    return locale.name().left(2).toLower();
}

// ---------------------------------------------------------------------------
// TSQLEditorOptions

void TSQLEditorOptions::Assign(const TSQLEditorOptions& source) {
    if (&source != this) CopyPublishedProps(&source, this);
}

// ---------------------------------------------------------------------------
// TDataTypeOptions

TDataTypeOptions::TDataTypeOptions() {
    InitDateTime();
}

// This setter and the six below write each value twice: to the field that is stored and to the
// record behind FormatSettings(). Their properties are declared with WRITE instead of MEMBER so
// that setting them by property name also reaches both copies.
void TDataTypeOptions::SetTimeAMString(const QString& value) {
    fTimeAMString = value;
    fSettings.TimeAMString = value;
}

void TDataTypeOptions::SetTimePMString(const QString& value) {
    fTimePMString = value;
    fSettings.TimePMString = value;
}

void TDataTypeOptions::SetShortDateFormat(const QString& value) {
    fShortDateFormat = value;
    fSettings.ShortDateFormat = value;
}

void TDataTypeOptions::SetShortTimeFormat(const QString& value) {
    fShortTimeFormat = value;
    fSettings.ShortTimeFormat = value;
}

void TDataTypeOptions::SetDateSeparator(QChar value) {
    fDateSeparator = value;
    fSettings.DateSeparator = value;
}

void TDataTypeOptions::SetTimeSeparator(QChar value) {
    fTimeSeparator = value;
    fSettings.TimeSeparator = value;
}

void TDataTypeOptions::SetTwoDigitYearCenturyWindow(ushort value) {
    fTwoDigitYearCenturyWindow = value;
    fSettings.TwoDigitYearCenturyWindow = value;
}

QString TDataTypeOptions::DateTimeFormat() const {
    // Both arguments go into one arg() call, so a "%1" or "%2" inside a format is not replaced in
    // turn. "YYYY-MM-DD" and "HH:NN:SS" give "YYYY-MM-DD HH:NN:SS".
    return QStringLiteral("%1 %2").arg(fShortDateFormat, fShortTimeFormat);
}

void TDataTypeOptions::InitDateTime(const QLocale& locale) {
    const TFormatSettings settings = LocaleFormatSettings(locale);
    fTimeAMString = settings.TimeAMString;
    fTimePMString = settings.TimePMString;
    fShortDateFormat = settings.ShortDateFormat;
    fShortTimeFormat = settings.LongTimeFormat;
    fDateSeparator = settings.DateSeparator;
    fTimeSeparator = settings.TimeSeparator;
    fTwoDigitYearCenturyWindow = 50;
    fOutputFormat = dof6;
    fOutputDateFormat = dof1;
    fOutputTimeFormat = dof9;
}

void TDataTypeOptions::Assign(const TDataTypeOptions& source) {
    // Going through the setters also brings this object's format-settings record into line with
    // the copied values.
    if (&source != this) CopyPublishedProps(&source, this);
}

// ---------------------------------------------------------------------------
// Collections

TDBItem::TDBItem() : fDatabases(std::make_unique<TDBCollection>()) {}

// Defined here because TDBCollection is only forward-declared where the header declares TDBItem,
// and the unique_ptr needs the complete type to delete it.
TDBItem::~TDBItem() = default;

void TDBItem::SetDatabases(TDBCollection* value) {
    if (value) fDatabases->Assign(*value);
}

// ---------------------------------------------------------------------------
// TConfiguration

TConfiguration::TConfiguration()
    : fGeneralOptions(std::make_unique<TGeneralOptions>()), fDatabases(std::make_unique<TDBCollection>()),
      fSQLEditorOptions(std::make_unique<TSQLEditorOptions>()),
      fCustomTools(std::make_unique<TToolCollection>()), fMappings(std::make_unique<TMapCollection>()),
      fExtensions(std::make_unique<TExtensionCollection>()),
      fDataTypeOptions(std::make_unique<TDataTypeOptions>()) {}

TConfiguration::~TConfiguration() = default;

// Null is ignored, and pointers handed out by GeneralOptions() stay valid because only contents
// are copied. The six setters below follow the same pattern.
void TConfiguration::SetGeneralOptions(TGeneralOptions* value) {
    if (value) fGeneralOptions->Assign(*value);
}

void TConfiguration::SetDatabases(TDBCollection* value) {
    if (value) fDatabases->Assign(*value);
}

void TConfiguration::SetSQLEditorOptions(TSQLEditorOptions* value) {
    if (value) fSQLEditorOptions->Assign(*value);
}

void TConfiguration::SetCustomTools(TToolCollection* value) {
    if (value) fCustomTools->Assign(*value);
}

void TConfiguration::SetExtensions(TExtensionCollection* value) {
    if (value) fExtensions->Assign(*value);
}

void TConfiguration::SetMappings(TMapCollection* value) {
    if (value) fMappings->Assign(*value);
}

// Changes only the options object; the process-wide formats follow at the next UpdateDateFormat.
void TConfiguration::SetDataTypeOptions(TDataTypeOptions* value) {
    if (value) fDataTypeOptions->Assign(*value);
}

QString TConfiguration::GetAppDataFolder() {
    return ConfigurationFolder();
}

QString TConfiguration::GetConfigFile() {
    // The name is appended without a separator, so this relies on the folder ending in "/".
    return GetAppDataFolder() + QLatin1String("Config.Xml");
}

QString TConfiguration::GetHighlightFile() {
    return GetAppDataFolder() + QLatin1String("Corvale.hgl");
}

QString TConfiguration::HelpFile() {
    // applicationDirPath() needs an application object. Without one, the link to the running
    // executable is resolved and its last path part dropped: "/opt/app/bin/prog" gives
    // "/opt/app/bin".
    QString folder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    return folder + QLatin1String("/Help/corvalehelp/");
}

void TConfiguration::UpdateDateFormat() {
    const TDataTypeOptions& o = *fDataTypeOptions;
    // A reference to the shared settings, so each assignment below takes effect at once for the
    // whole process.
    TFormatSettings& s = ::FormatSettings();
    // The SQLite format overrides the user's patterns and separators only in the shared settings;
    // the options keep their own values for a later switch back.
    if (o.DateFormat() == sdfSQLite) {
        s.ShortDateFormat = QStringLiteral("YYYY-MM-DD");
        s.LongDateFormat = QStringLiteral("YYYY-MM-DD HH:NN:SS");
        s.DateSeparator = u'-';
        s.TimeSeparator = u':';
        s.ShortTimeFormat = QStringLiteral("HH:NN:SS");
        // Copies the value set on the line above, so the order matters.
        s.LongTimeFormat = s.ShortTimeFormat;
    } else {
        s.ShortDateFormat = o.ShortDateFormat();
        s.LongDateFormat = o.ShortDateFormat() + u' ' + o.ShortTimeFormat();
        s.DateSeparator = o.DateSeparator();
        s.TimeSeparator = o.TimeSeparator();
        s.ShortTimeFormat = o.ShortTimeFormat();
        s.LongTimeFormat = o.ShortTimeFormat();
    }
    s.TimeAMString = o.TimeAMString();
    s.TimePMString = o.TimePMString();
    s.TwoDigitYearCenturyWindow = o.TwoDigitYearCenturyWindow();
    // Emitted last, so that receivers connected directly see a complete set of values and not a
    // mixture.
    emit DateFormatChanged();
}

bool TConfiguration::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray document = file.readAll();
    // readAll() returns whatever it got even after a failure, so the error state is checked before
    // a truncated text is parsed.
    if (file.error() != QFileDevice::NoError)
        throw Exception(Tr("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    file.close();

    QString parseError;
    TPropReadResult result;
    try {
        result = ReadPropsDocument(document, *this, &parseError);
    } catch (...) {
        // Values read before the fault are already in this object, so the shared formats are
        // brought into line with them before the exception goes on.
        UpdateDateFormat();
        throw;
    }
    UpdateDateFormat();
    switch (result) {
    case TPropReadResult::prRead:
        return true;
    case TPropReadResult::prNoObject:
        fLoadProblem = Tr("The file \"%1\" holds no configuration.").arg(fileName);
        return false;
    case TPropReadResult::prNotParsable:
        fLoadProblem = Tr("The file \"%1\" is not a valid configuration file: %2").arg(fileName, parseError);
        return false;
    }
    return false;
}

void TConfiguration::Load() {
    const QString fileName = GetConfigFile();
    fLoadProblem.clear();
    fKeptAside.clear();
    if (!QFileInfo::exists(fileName)) {
        // No file is there to protect any more. Clearing the block first lets Save() create a new
        // one instead of throwing.
        fSaveBlockedFor.clear();
        Save();
    }

    try {
        if (LoadFromFile(fileName)) {
            fSaveBlockedFor.clear();
            return;
        }
    } catch (const Exception& e) {
        fLoadProblem = Tr("The configuration file \"%1\" could not be read: %2").arg(fileName, e.Message());
    }

    // Keep the file the user had: the next save must not replace it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QStringLiteral("%1.bad-%2").arg(fileName, stamp);
    // A second file kept within the same second gets the suffix "-2", then "-3". The isSymLink()
    // test is needed because exists() follows links and reports a dangling one as absent.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = QStringLiteral("%1.bad-%2-%3").arg(fileName, stamp).arg(n);
    if (QFile::rename(fileName, aside)) {
        fKeptAside = aside;
        // The configuration file name is free after the rename, so the next save can write there.
        fSaveBlockedFor.clear();
        fLoadProblem += Tr("\nIt was kept as \"%1\"; the settings that could be read are in use.").arg(aside);
    } else {
        fSaveBlockedFor = fileName;
        fLoadProblem += Tr("\nIt could not be renamed, so the configuration will not be saved over it.");
    }
    MsgError(fLoadProblem);
}

void TConfiguration::Save() {
    UpdateDateFormat();
    const QString fileName = GetConfigFile();
    // The date formats are already applied when this refuses. The block is checked only here:
    // SaveToFile called directly does not look at it.
    if (!fSaveBlockedFor.isEmpty() && fSaveBlockedFor == fileName)
        throw Exception(Tr("The configuration was not saved: the file \"%1\" could not be read and is "
                           "kept as it is.")
                            .arg(fileName));
    SaveToFile(fileName);
}

void TConfiguration::SaveToFile(const QString& fileName) {
    // Build the whole text first: nothing is touched when a value cannot be stored.
    const QByteArray document = WritePropsDocument(*this);

    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) throw Exception(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    // Set before any content is written, so the settings are not readable by other users even for
    // a moment.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() runs only after a complete write and then renames the new file into place. If
    // either step fails, the temporary file is discarded and the old file remains.
    if (!WriteWhole(file, document) || !file.commit())
        throw Exception(Tr("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

// ---------------------------------------------------------------------------
// The program-wide instance

namespace {
// Does not own the object; the current TConfigurationScope does.
TConfiguration* gConfiguration = nullptr;
}

TConfiguration* Configuration() {
    return gConfiguration;
}

TConfigurationScope::TConfigurationScope() : fConfiguration(std::make_unique<TConfiguration>()) {
    // Throwing here skips the destructor, so the scope already running keeps its global pointer,
    // and the extra configuration is freed with its member.
    if (gConfiguration) throw Exception(QStringLiteral("The configuration exists already"));
    // Set before Load(), so that code reached during loading, such as receivers of
    // DateFormatChanged, can already call Configuration().
    gConfiguration = fConfiguration.get();
    try {
        fConfiguration->Load();
    } catch (const Exception& e) {
        // A first file that cannot be written: the program runs on with the built-in values.
        MsgError(e.Message());
    }
}

TConfigurationScope::~TConfigurationScope() {
    // An exception leaving a destructor would end the program, so a failed save is reported
    // instead.
    try {
        fConfiguration->Save();
    } catch (const Exception& e) {
        MsgError(e.Message());
    }
    // Cleared after saving, which may still need the pointer, and before the member that owns the
    // object is destroyed.
    gConfiguration = nullptr;
}
