// The user's settings: general, SQL editor and date and time options, the
// registered databases with their per-database settings and attached
// databases, the user tools, the extensions and the type mappings.
//
// They are stored in "Config.Xml" in the configuration folder by their
// published properties (lib/propstorage.h): a property's name is its element
// name, and the declared order, the types and the declared defaults below are
// part of the file format. QtCore only: the configuration also runs without a
// window system.
#pragma once

#include "lib/collection.h"
#include "lib/dbsettings.h"
#include "lib/formatsettings.h"
#include "lib/mapitems.h"
#include "lib/pragmatypes.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ConfigTypes {
Q_NAMESPACE

// Letter case that the SQL formatter gives keywords and identifiers.
enum TFormatCase { fcUnchange, fcUpper, fcLower, fcFirstUpper };
Q_ENUM_NS(TFormatCase)

// What the options dialog changed; windows re-read their options on it.
enum TConfigurationChangeType { cctAll };
Q_ENUM_NS(TConfigurationChangeType)

enum TFontPitch { fpDefault, fpVariable, fpFixed };
Q_ENUM_NS(TFontPitch)

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum TFontQuality {
    fqDefault,
    fqDraft,
    fqProof,
    fqNonAntialiased,
    fqAntialiased,
    fqClearType,
    fqClearTypeNatural
};
Q_ENUM_NS(TFontQuality)

} // namespace ConfigTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(ConfigTypes::TFontStyles)

using ConfigTypes::TConfigurationChangeType;
using ConfigTypes::TFontPitch;
using ConfigTypes::TFontQuality;
using ConfigTypes::TFontStyle;
using ConfigTypes::TFontStyles;
using ConfigTypes::TFormatCase;
using enum ConfigTypes::TFormatCase;
using enum ConfigTypes::TConfigurationChangeType;
using enum ConfigTypes::TFontPitch;
using enum ConfigTypes::TFontStyle;
using enum ConfigTypes::TFontQuality;

// Implemented by windows that re-read the options after the options dialog.
class IConfiguration {
public:
    virtual ~IConfiguration() = default;
    virtual void RefreshConfig(TConfigurationChangeType changeType) = 0;
};

// A colour value: 0x00BBGGRR, or a system colour (high byte 0xFF, low byte the
// colour's index) that the windows take from the palette.
constexpr int clWindowText = static_cast<int>(0xFF000008u);

// The stored properties of a font, as plain data; the windows turn them into
// a QFont. Height is the character height in pixels at 96 dots per inch,
// negative (Size is derived from it and not stored); an empty Name and a
// Height of 0 stand for the system's default font.
class TFontData : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Default:Orientation", "0")
    Q_CLASSINFO("Default:Pitch", "fpDefault")
    Q_CLASSINFO("Default:Quality", "fqDefault")
    Q_PROPERTY(uchar Charset MEMBER fCharset)
    Q_PROPERTY(int Color MEMBER fColor)
    Q_PROPERTY(int Height MEMBER fHeight)
    Q_PROPERTY(QString Name MEMBER fName)
    Q_PROPERTY(int Orientation MEMBER fOrientation)
    Q_PROPERTY(ConfigTypes::TFontPitch Pitch MEMBER fPitch)
    Q_PROPERTY(int Size READ Size WRITE SetSize STORED false)
    Q_PROPERTY(ConfigTypes::TFontStyles Style MEMBER fStyle)
    Q_PROPERTY(ConfigTypes::TFontQuality Quality MEMBER fQuality)
public:
    static constexpr uchar DEFAULT_CHARSET = 1;

    TFontData() = default;
    uchar Charset() const { return fCharset; }
    void SetCharset(uchar value) { fCharset = value; }
    int Color() const { return fColor; }
    void SetColor(int value) { fColor = value; }
    int Height() const { return fHeight; }
    void SetHeight(int value) { fHeight = value; }
    QString Name() const { return fName; }
    void SetName(const QString& value) { fName = value; }
    int Orientation() const { return fOrientation; }
    void SetOrientation(int value) { fOrientation = value; }
    TFontPitch Pitch() const { return fPitch; }
    void SetPitch(TFontPitch value) { fPitch = value; }
    // Points: -Height * 72 / 96, rounded.
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return fStyle; }
    void SetStyle(TFontStyles value) { fStyle = value; }
    TFontQuality Quality() const { return fQuality; }
    void SetQuality(TFontQuality value) { fQuality = value; }

    void Assign(const TFontData& source);

private:
    uchar fCharset = DEFAULT_CHARSET;
    int fColor = clWindowText;
    int fHeight = 0;
    QString fName;
    int fOrientation = 0;
    TFontPitch fPitch = fpDefault;
    TFontStyles fStyle;
    TFontQuality fQuality = fqDefault;
};

class TGeneralOptions : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Default:FormWidth", "0")
    Q_CLASSINFO("Default:FormHeight", "0")
    Q_CLASSINFO("Default:FormLeft", "0")
    Q_CLASSINFO("Default:FormTop", "0")
    Q_PROPERTY(QString Language MEMBER fLanguage)
    Q_PROPERTY(bool NotRememberForm MEMBER fNotRememberForm)
    Q_PROPERTY(MapperTypes::TEncodingMap Encoding MEMBER fEncoding)
    Q_PROPERTY(TStringList* FileAssoc READ FileAssoc WRITE SetFileAssoc)
    Q_PROPERTY(TFontData* GridFont READ GridFont WRITE SetGridFont)
    Q_PROPERTY(int FormWidth MEMBER fFormWidth)
    Q_PROPERTY(int FormHeight MEMBER fFormHeight)
    Q_PROPERTY(int FormLeft MEMBER fFormLeft)
    Q_PROPERTY(int FormTop MEMBER fFormTop)
public:
    TGeneralOptions();
    ~TGeneralOptions() override;

    // Two-letter code of the interface language; at first the system's.
    QString Language() const { return fLanguage; }
    void SetLanguage(const QString& value) { fLanguage = value; }
    // True: object editor windows neither store nor restore their placement.
    bool NotRememberForm() const { return fNotRememberForm; }
    void SetNotRememberForm(bool value) { fNotRememberForm = value; }
    TEncodingMap Encoding() const { return fEncoding; }
    void SetEncoding(TEncodingMap value) { fEncoding = value; }
    // File extensions associated with the program.
    TStringList* FileAssoc() const { return fFileAssoc.get(); }
    void SetFileAssoc(TStringList* value);
    // Font and text colour of the data grids.
    TFontData* GridFont() const { return fGridFont.get(); }
    void SetGridFont(TFontData* value);
    // The main window's stored bounds, all 0 when it was maximized.
    int FormWidth() const { return fFormWidth; }
    void SetFormWidth(int value) { fFormWidth = value; }
    int FormHeight() const { return fFormHeight; }
    void SetFormHeight(int value) { fFormHeight = value; }
    int FormLeft() const { return fFormLeft; }
    void SetFormLeft(int value) { fFormLeft = value; }
    int FormTop() const { return fFormTop; }
    void SetFormTop(int value) { fFormTop = value; }

    // Copies every published property, the string list and the font included.
    void Assign(const TGeneralOptions& source);

    // First two letters, lower-cased, of the system's interface language.
    static QString SystemLanguage();

private:
    QString fLanguage;
    bool fNotRememberForm = false;
    TEncodingMap fEncoding = emUnicode;
    std::unique_ptr<TStringList> fFileAssoc;
    std::unique_ptr<TFontData> fGridFont;
    int fFormWidth = 0;
    int fFormHeight = 0;
    int fFormLeft = 0;
    int fFormTop = 0;
};

class TSQLEditorOptions : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Default:ShowLineNumber", "1")
    Q_CLASSINFO("Default:SQLHistoryCount", "30")
    Q_CLASSINFO("Default:FontSize", "10")
    Q_CLASSINFO("Default:MaxDataSize", "8192")
    Q_CLASSINFO("Default:BusyTimeOut", "10")
    Q_CLASSINFO("Default:SyntaxCheck", "1")
    Q_PROPERTY(bool ShowLineNumber MEMBER fShowLineNumber)
    Q_PROPERTY(int SQLHistoryCount MEMBER fSQLHistoryCount)
    Q_PROPERTY(QString FontName MEMBER fFontName)
    Q_PROPERTY(int FontSize MEMBER fFontSize)
    Q_PROPERTY(int MaxDataSize MEMBER fMaxDataSize)
    Q_PROPERTY(int BusyTimeOut MEMBER fBusyTimeOut)
    Q_PROPERTY(bool SyntaxCheck MEMBER fSyntaxCheck)
    Q_PROPERTY(bool KeywordComplete MEMBER fKeywordComplete)
    Q_PROPERTY(bool ParenthesisMatch MEMBER fParenthesisMatch)
    Q_PROPERTY(bool SchemaComplete MEMBER fSchemaComplete)
    Q_PROPERTY(ConfigTypes::TFormatCase KWCase MEMBER fKWCase)
    Q_PROPERTY(ConfigTypes::TFormatCase IdentCase MEMBER fIdentCase)
    Q_PROPERTY(bool CommaNewline MEMBER fCommaNewline)
    Q_PROPERTY(int CommaNewlineAmount MEMBER fCommaNewlineAmount)
public:
    TSQLEditorOptions() = default;

    bool ShowLineNumber() const { return fShowLineNumber; }
    void SetShowLineNumber(bool value) { fShowLineNumber = value; }
    // Entries kept in an SQL editor's statement history.
    int SQLHistoryCount() const { return fSQLHistoryCount; }
    void SetSQLHistoryCount(int value) { fSQLHistoryCount = value; }
    // Editor font; empty keeps the editor's own font.
    QString FontName() const { return fFontName; }
    void SetFontName(const QString& value) { fFontName = value; }
    int FontSize() const { return fFontSize; }
    void SetFontSize(int value) { fFontSize = value; }
    // String size of text columns without a declared length.
    int MaxDataSize() const { return fMaxDataSize; }
    void SetMaxDataSize(int value) { fMaxDataSize = value; }
    // Busy timeout of every connection, in seconds.
    int BusyTimeOut() const { return fBusyTimeOut; }
    void SetBusyTimeOut(int value) { fBusyTimeOut = value; }
    bool SyntaxCheck() const { return fSyntaxCheck; }
    void SetSyntaxCheck(bool value) { fSyntaxCheck = value; }
    bool KeywordComplete() const { return fKeywordComplete; }
    void SetKeywordComplete(bool value) { fKeywordComplete = value; }
    bool ParenthesisMatch() const { return fParenthesisMatch; }
    void SetParenthesisMatch(bool value) { fParenthesisMatch = value; }
    bool SchemaComplete() const { return fSchemaComplete; }
    void SetSchemaComplete(bool value) { fSchemaComplete = value; }
    TFormatCase KWCase() const { return fKWCase; }
    void SetKWCase(TFormatCase value) { fKWCase = value; }
    TFormatCase IdentCase() const { return fIdentCase; }
    void SetIdentCase(TFormatCase value) { fIdentCase = value; }
    // The formatter breaks the line after a comma, after every CommaNewlineAmount commas.
    bool CommaNewline() const { return fCommaNewline; }
    void SetCommaNewline(bool value) { fCommaNewline = value; }
    int CommaNewlineAmount() const { return fCommaNewlineAmount; }
    void SetCommaNewlineAmount(int value) { fCommaNewlineAmount = value; }

    void Assign(const TSQLEditorOptions& source);

private:
    bool fShowLineNumber = true;
    int fSQLHistoryCount = 30;
    QString fFontName = QStringLiteral("Courier New");
    int fFontSize = 10;
    int fMaxDataSize = 8192;
    int fBusyTimeOut = 10;
    bool fSyntaxCheck = true;
    bool fKeywordComplete = true;
    bool fParenthesisMatch = true;
    bool fSchemaComplete = true;
    TFormatCase fKWCase = fcUpper;
    TFormatCase fIdentCase = fcUnchange;
    bool fCommaNewline = true;
    int fCommaNewlineAmount = 1;
};

// Date and time handling. Patterns are in the program's own syntax
// (lib/formatsettings.h). Besides the published properties the object keeps a
// format-settings record that the type mapper is given: the setters of the AM
// and PM strings, the two formats, the separators and the century window
// update it too.
class TDataTypeOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString TimeAMString READ TimeAMString WRITE SetTimeAMString)
    Q_PROPERTY(QString TimePMString READ TimePMString WRITE SetTimePMString)
    Q_PROPERTY(QString ShortDateFormat READ ShortDateFormat WRITE SetShortDateFormat)
    Q_PROPERTY(QString ShortTimeFormat READ ShortTimeFormat WRITE SetShortTimeFormat)
    Q_PROPERTY(QChar DateSeparator READ DateSeparator WRITE SetDateSeparator)
    Q_PROPERTY(QChar TimeSeparator READ TimeSeparator WRITE SetTimeSeparator)
    Q_PROPERTY(
        ushort TwoDigitYearCenturyWindow READ TwoDigitYearCenturyWindow WRITE SetTwoDigitYearCenturyWindow)
    Q_PROPERTY(MapperTypes::TSQLiteDateFormat DateFormat MEMBER fDateFormat)
    Q_PROPERTY(MapperTypes::TOutputDateFormat OutputFormat MEMBER fOutputFormat)
    Q_PROPERTY(MapperTypes::TOutputDateFormat OutputDateFormat MEMBER fOutputDateFormat)
    Q_PROPERTY(MapperTypes::TOutputDateFormat OutputTimeFormat MEMBER fOutputTimeFormat)
public:
    // Takes the locale's values (InitDateTime).
    TDataTypeOptions();

    QString TimeAMString() const { return fTimeAMString; }
    void SetTimeAMString(const QString& value);
    QString TimePMString() const { return fTimePMString; }
    void SetTimePMString(const QString& value);
    // Date display format.
    QString ShortDateFormat() const { return fShortDateFormat; }
    void SetShortDateFormat(const QString& value);
    // Time display format.
    QString ShortTimeFormat() const { return fShortTimeFormat; }
    void SetShortTimeFormat(const QString& value);
    QChar DateSeparator() const { return fDateSeparator; }
    void SetDateSeparator(QChar value);
    QChar TimeSeparator() const { return fTimeSeparator; }
    void SetTimeSeparator(QChar value);
    ushort TwoDigitYearCenturyWindow() const { return fTwoDigitYearCenturyWindow; }
    void SetTwoDigitYearCenturyWindow(ushort value);
    // sdfSQLite: dates are stored and shown as "YYYY-MM-DD" / "HH:NN:SS".
    TSQLiteDateFormat DateFormat() const { return fDateFormat; }
    void SetDateFormat(TSQLiteDateFormat value) { fDateFormat = value; }
    // Shapes of date-and-time, date and time values written to the database.
    TOutputDateFormat OutputFormat() const { return fOutputFormat; }
    void SetOutputFormat(TOutputDateFormat value) { fOutputFormat = value; }
    TOutputDateFormat OutputDateFormat() const { return fOutputDateFormat; }
    void SetOutputDateFormat(TOutputDateFormat value) { fOutputDateFormat = value; }
    TOutputDateFormat OutputTimeFormat() const { return fOutputTimeFormat; }
    void SetOutputTimeFormat(TOutputDateFormat value) { fOutputTimeFormat = value; }

    // ShortDateFormat and ShortTimeFormat joined by one blank.
    QString DateTimeFormat() const;
    // The record handed to the type mapper.
    const TFormatSettings& FormatSettings() const { return fSettings; }

    // Takes the AM and PM strings, the short date format, the long time format
    // (as ShortTimeFormat) and the separators from the locale, the century
    // window 50 and the output shapes dof6, dof1, dof9. DateFormat stays; the
    // format-settings record is not updated.
    void InitDateTime(const QLocale& locale = QLocale::system());

    // Copies every published property through the setters.
    void Assign(const TDataTypeOptions& source);

private:
    QString fTimeAMString;
    QString fTimePMString;
    QString fShortDateFormat;
    QString fShortTimeFormat;
    QChar fDateSeparator;
    QChar fTimeSeparator;
    ushort fTwoDigitYearCenturyWindow = 0;
    TSQLiteDateFormat fDateFormat = sdfStandard;
    TOutputDateFormat fOutputFormat = dof1;
    TOutputDateFormat fOutputDateFormat = dof1;
    TOutputDateFormat fOutputTimeFormat = dof1;
    TFormatSettings fSettings;
};

class TDBCollection;

// One registered database with the settings applied when it is opened, or,
// nested in another item's Databases, one database attached to it (only
// DatabaseName and DbAlias are used then). No key or password is ever kept here.
class TDBItem : public TCollectionItem {
    Q_OBJECT
    Q_CLASSINFO("Default:LegacyFileFormat", "1")
    Q_CLASSINFO("Default:AutoIndex", "1")
    Q_CLASSINFO("Default:ForeignKey", "1")
    Q_CLASSINFO("Default:CaseSensitiveLike", "0")
    Q_CLASSINFO("Default:RecursiveTriggers", "1")
    Q_PROPERTY(QString DatabaseName MEMBER fDatabaseName)
    Q_PROPERTY(QString DbAlias MEMBER fDbAlias)
    Q_PROPERTY(bool CountChanges MEMBER fCountChanges)
    Q_PROPERTY(bool EmptyResultCallbacks MEMBER fEmptyResultCallbacks)
    Q_PROPERTY(bool FullColumnNames MEMBER fFullColumnNames)
    Q_PROPERTY(PragmaTypes::TSqliteTempStore TempStore MEMBER fTempStore)
    Q_PROPERTY(QString JournalMode MEMBER fJournalMode)
    Q_PROPERTY(QString TempDir MEMBER fTempDir)
    Q_PROPERTY(bool LegacyFileFormat MEMBER fLegacyFileFormat)
    Q_PROPERTY(bool AutoIndex MEMBER fAutoIndex)
    Q_PROPERTY(bool ForeignKey MEMBER fForeignKey)
    Q_PROPERTY(bool SecureDelete MEMBER fSecureDelete)
    Q_PROPERTY(PragmaTypes::TSqliteEncoding Encoding MEMBER fEncoding)
    Q_PROPERTY(bool CaseSensitiveLike MEMBER fCaseSensitiveLike)
    Q_PROPERTY(PragmaTypes::TSqliteLocking LockingMode MEMBER fLockingMode)
    Q_PROPERTY(bool AutoVacuum MEMBER fAutoVacuum)
    Q_PROPERTY(bool IncreVacuum MEMBER fIncreVacuum)
    Q_PROPERTY(int MaxPageCount MEMBER fMaxPageCount)
    Q_PROPERTY(int AutoCheckpointFrames MEMBER fAutoCheckpointFrames)
    Q_PROPERTY(bool RecursiveTriggers MEMBER fRecursiveTriggers)
    Q_PROPERTY(TDBCollection* Databases READ Databases WRITE SetDatabases)
public:
    TDBItem();
    ~TDBItem() override;

    // Database file path, or ":memory:".
    QString DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString& value) { fDatabaseName = value; }
    // Alias shown in the explorer; for a nested item the schema name it is attached under.
    QString DbAlias() const { return fDbAlias; }
    void SetDbAlias(const QString& value) { fDbAlias = value; }
    bool CountChanges() const { return fCountChanges; }
    void SetCountChanges(bool value) { fCountChanges = value; }
    bool EmptyResultCallbacks() const { return fEmptyResultCallbacks; }
    void SetEmptyResultCallbacks(bool value) { fEmptyResultCallbacks = value; }
    bool FullColumnNames() const { return fFullColumnNames; }
    void SetFullColumnNames(bool value) { fFullColumnNames = value; }
    TSqliteTempStore TempStore() const { return fTempStore; }
    void SetTempStore(TSqliteTempStore value) { fTempStore = value; }
    // "DELETE", "TRUNCATE", "PERSIST", "MEMORY", "WAL", "OFF" or empty.
    QString JournalMode() const { return fJournalMode; }
    void SetJournalMode(const QString& value) { fJournalMode = value; }
    QString TempDir() const { return fTempDir; }
    void SetTempDir(const QString& value) { fTempDir = value; }
    bool LegacyFileFormat() const { return fLegacyFileFormat; }
    void SetLegacyFileFormat(bool value) { fLegacyFileFormat = value; }
    bool AutoIndex() const { return fAutoIndex; }
    void SetAutoIndex(bool value) { fAutoIndex = value; }
    bool ForeignKey() const { return fForeignKey; }
    void SetForeignKey(bool value) { fForeignKey = value; }
    bool SecureDelete() const { return fSecureDelete; }
    void SetSecureDelete(bool value) { fSecureDelete = value; }
    TSqliteEncoding Encoding() const { return fEncoding; }
    void SetEncoding(TSqliteEncoding value) { fEncoding = value; }
    bool CaseSensitiveLike() const { return fCaseSensitiveLike; }
    void SetCaseSensitiveLike(bool value) { fCaseSensitiveLike = value; }
    TSqliteLocking LockingMode() const { return fLockingMode; }
    void SetLockingMode(TSqliteLocking value) { fLockingMode = value; }
    bool AutoVacuum() const { return fAutoVacuum; }
    void SetAutoVacuum(bool value) { fAutoVacuum = value; }
    bool IncreVacuum() const { return fIncreVacuum; }
    void SetIncreVacuum(bool value) { fIncreVacuum = value; }
    int MaxPageCount() const { return fMaxPageCount; }
    void SetMaxPageCount(int value) { fMaxPageCount = value; }
    int AutoCheckpointFrames() const { return fAutoCheckpointFrames; }
    void SetAutoCheckpointFrames(int value) { fAutoCheckpointFrames = value; }
    bool RecursiveTriggers() const { return fRecursiveTriggers; }
    void SetRecursiveTriggers(bool value) { fRecursiveTriggers = value; }
    // The databases attached whenever this one is opened.
    TDBCollection* Databases() const { return fDatabases.get(); }
    void SetDatabases(TDBCollection* value);

    QString DisplayName() const override { return fDbAlias; }

private:
    QString fDatabaseName;
    QString fDbAlias;
    bool fCountChanges = DbSettingFlag("CountChanges");
    bool fEmptyResultCallbacks = DbSettingFlag("EmptyResultCallbacks");
    bool fFullColumnNames = DbSettingFlag("FullColumnNames");
    TSqliteTempStore fTempStore = DbSettingEnum<TSqliteTempStore>("TempStore");
    QString fJournalMode;
    QString fTempDir;
    bool fLegacyFileFormat = DbSettingFlag("LegacyFileFormat");
    bool fAutoIndex = DbSettingFlag("AutoIndex");
    bool fForeignKey = DbSettingFlag("ForeignKey");
    bool fSecureDelete = DbSettingFlag("SecureDelete");
    TSqliteEncoding fEncoding = DbSettingEnum<TSqliteEncoding>("Encoding");
    bool fCaseSensitiveLike = DbSettingFlag("CaseSensitiveLike");
    TSqliteLocking fLockingMode = DbSettingEnum<TSqliteLocking>("LockingMode");
    bool fAutoVacuum = DbSettingFlag("AutoVacuum");
    bool fIncreVacuum = DbSettingFlag("IncreVacuum");
    int fMaxPageCount = DbSettingNumber("MaxPageCount");
    int fAutoCheckpointFrames = DbSettingNumber("AutoCheckpointFrames");
    bool fRecursiveTriggers = DbSettingFlag("RecursiveTriggers");
    std::unique_ptr<TDBCollection> fDatabases;
};

class TDBCollection : public TOwnedCollection<TDBItem> {
    Q_OBJECT
public:
    TDBCollection() = default;
};

// One user tool of the Tools menu.
class TToolItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Title MEMBER fTitle)
    Q_PROPERTY(QString FileName MEMBER fFileName)
    Q_PROPERTY(QString WorkingDir MEMBER fWorkingDir)
    Q_PROPERTY(QString Parameters MEMBER fParameters)
public:
    TToolItem() = default;
    QString Title() const { return fTitle; }
    void SetTitle(const QString& value) { fTitle = value; }
    QString FileName() const { return fFileName; }
    void SetFileName(const QString& value) { fFileName = value; }
    QString WorkingDir() const { return fWorkingDir; }
    void SetWorkingDir(const QString& value) { fWorkingDir = value; }
    QString Parameters() const { return fParameters; }
    void SetParameters(const QString& value) { fParameters = value; }
    QString DisplayName() const override { return fTitle; }

private:
    QString fTitle;
    QString fFileName;
    QString fWorkingDir;
    QString fParameters;
};

class TToolCollection : public TOwnedCollection<TToolItem> {
    Q_OBJECT
public:
    TToolCollection() = default;
};

// One SQLite extension library, loaded into every database that is opened.
class TExtensionItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Extension MEMBER fExtension)
    Q_PROPERTY(QString LibraryFile MEMBER fLibraryFile)
public:
    TExtensionItem() = default;
    // Display name.
    QString Extension() const { return fExtension; }
    void SetExtension(const QString& value) { fExtension = value; }
    // Path of the library.
    QString LibraryFile() const { return fLibraryFile; }
    void SetLibraryFile(const QString& value) { fLibraryFile = value; }
    QString DisplayName() const override { return fExtension; }

private:
    QString fExtension;
    QString fLibraryFile;
};

class TExtensionCollection : public TOwnedCollection<TExtensionItem> {
    Q_OBJECT
public:
    TExtensionCollection() = default;
};

// The single options object. Assigning one of its object properties copies
// the contents into the owned object, which is never replaced.
class TConfiguration : public QObject {
    Q_OBJECT
    Q_PROPERTY(TGeneralOptions* GeneralOptions READ GeneralOptions WRITE SetGeneralOptions)
    Q_PROPERTY(TDBCollection* Databases READ Databases WRITE SetDatabases)
    Q_PROPERTY(TSQLEditorOptions* SQLEditorOptions READ SQLEditorOptions WRITE SetSQLEditorOptions)
    Q_PROPERTY(TToolCollection* CustomTools READ CustomTools WRITE SetCustomTools)
    Q_PROPERTY(TExtensionCollection* Extensions READ Extensions WRITE SetExtensions)
    Q_PROPERTY(TMapCollection* Mappings READ Mappings WRITE SetMappings)
    Q_PROPERTY(TDataTypeOptions* DataTypeOptions READ DataTypeOptions WRITE SetDataTypeOptions)
public:
    TConfiguration();
    ~TConfiguration() override;

    TGeneralOptions* GeneralOptions() const { return fGeneralOptions.get(); }
    void SetGeneralOptions(TGeneralOptions* value);
    TDBCollection* Databases() const { return fDatabases.get(); }
    void SetDatabases(TDBCollection* value);
    TSQLEditorOptions* SQLEditorOptions() const { return fSQLEditorOptions.get(); }
    void SetSQLEditorOptions(TSQLEditorOptions* value);
    TToolCollection* CustomTools() const { return fCustomTools.get(); }
    void SetCustomTools(TToolCollection* value);
    TExtensionCollection* Extensions() const { return fExtensions.get(); }
    void SetExtensions(TExtensionCollection* value);
    TMapCollection* Mappings() const { return fMappings.get(); }
    void SetMappings(TMapCollection* value);
    TDataTypeOptions* DataTypeOptions() const { return fDataTypeOptions.get(); }
    void SetDataTypeOptions(TDataTypeOptions* value);

    // The configuration folder, "Brannock/Corvale/" under the user's
    // configuration folder; ends in "/".
    static QString GetAppDataFolder();
    // GetAppDataFolder() + "Config.Xml".
    static QString GetConfigFile();
    // GetAppDataFolder() + "Corvale.hgl", the highlighter rule file.
    static QString GetHighlightFile();
    // The folder of help pages beside the program: "<program folder>/Help/corvalehelp/".
    static QString HelpFile();

    // Reads the configuration file; when it does not exist, it is first
    // written with the current values. A file that exists but cannot be read
    // (unreadable, not XML, no configuration in it, a value that does not
    // convert) is renamed aside (see BadFileName), reported with MsgError and
    // through LoadProblem(); the values read before the fault stay. When it
    // cannot be renamed either, saving is refused until a load succeeds, so
    // the file is never overwritten.
    void Load();
    // Reads the file into this object, then UpdateDateFormat. Raises
    // EPropStorage for a value that does not convert and Exception for a file
    // that cannot be opened; a file that is not XML, or holds no
    // configuration, is read as empty and the return value is false.
    bool LoadFromFile(const QString& fileName);
    // UpdateDateFormat, then SaveToFile with the configuration file.
    void Save();
    // Creates the file's folder (owner-only) and replaces the file atomically:
    // a new file is written and renamed over the old one, mode 0600. Raises
    // Exception when the folder or the file cannot be written; the old file
    // then stays as it was.
    void SaveToFile(const QString& fileName);

    // The text of the last problem Load() met with the file, empty when none.
    QString LoadProblem() const { return fLoadProblem; }
    // The name under which Load() kept an unreadable file, empty when none.
    QString KeptAsideFile() const { return fKeptAside; }

    // Writes the process-wide date and time settings (FormatSettings()) from
    // the date options and emits DateFormatChanged.
    void UpdateDateFormat();

signals:
    // The process-wide date and time settings changed: grids re-read their formats.
    void DateFormatChanged();

private:
    std::unique_ptr<TGeneralOptions> fGeneralOptions;
    std::unique_ptr<TDBCollection> fDatabases;
    std::unique_ptr<TSQLEditorOptions> fSQLEditorOptions;
    std::unique_ptr<TToolCollection> fCustomTools;
    std::unique_ptr<TMapCollection> fMappings;
    std::unique_ptr<TExtensionCollection> fExtensions;
    std::unique_ptr<TDataTypeOptions> fDataTypeOptions;
    QString fLoadProblem;
    QString fKeptAside;
    QString fSaveBlockedFor; // a file that could not be read nor moved aside
};

// The program-wide configuration; nullptr outside a TConfigurationScope.
TConfiguration* Configuration();

// Creates the program-wide configuration and loads it; on leaving, saves it
// (a failure is reported with MsgError) and frees it. One scope at a time.
class TConfigurationScope {
public:
    TConfigurationScope();
    ~TConfigurationScope();
    TConfigurationScope(const TConfigurationScope&) = delete;
    TConfigurationScope& operator=(const TConfigurationScope&) = delete;

private:
    std::unique_ptr<TConfiguration> fConfiguration;
};
