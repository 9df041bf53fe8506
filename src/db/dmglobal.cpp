/*
 * Loads, edits and saves the highlighting rules, pushes the configuration's date formats and type
 * mappings into the global mapper, and passes profiled statements to the SQL log. The data
 * module's constructor does the first loading in a fixed order and installs the profile hook; its
 * destructor takes the hook away before the monitor goes. A rule set is replaced only once a new
 * one has been read completely, so a bad rule file leaves the former rules in use. Two file-level
 * pointers, to the installed log and to the current module, are the shared state; neither owns
 * what it points to.
 */
#include "db/dmglobal.h"

#include "db/dbnoderegistry.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "lib/utils.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// The profile hook reads this pointer for each statement, so a log has to be uninstalled with
// SetSqlLog before it is destroyed.
ISqlLog* gSqlLog = nullptr;
// Set by the constructor and cleared by the destructor of the module it points to.
TdmGlobal* gDataModule = nullptr;

// The keys must stay the same as in AttributesFromJson, or saved rules come back as defaults.
QJsonObject AttributesToJson(const THighlightAttributes& a) {
    QJsonObject o;
    o[QStringLiteral("foreground")] = a.Foreground;
    o[QStringLiteral("background")] = a.Background;
    o[QStringLiteral("bold")] = a.Bold;
    o[QStringLiteral("italic")] = a.Italic;
    o[QStringLiteral("underline")] = a.Underline;
    return o;
}

// A missing key falls back to the editor's default: -1 for a colour, false for a flag. A missing
// object therefore gives default attributes throughout.
THighlightAttributes AttributesFromJson(const QJsonObject& o) {
    THighlightAttributes a;
    a.Foreground = o.value(QStringLiteral("foreground")).toInt(-1);
    a.Background = o.value(QStringLiteral("background")).toInt(-1);
    a.Bold = o.value(QStringLiteral("bold")).toBool();
    a.Italic = o.value(QStringLiteral("italic")).toBool();
    a.Underline = o.value(QStringLiteral("underline")).toBool();
    return a;
}

THighlightRange Range(const char* name, int foreground, bool bold, bool italic, QStringList keywords = {}) {
    THighlightRange r;
    r.Name = QString::fromLatin1(name);
    r.DefaultAttributes.Foreground = foreground;
    r.DefaultAttributes.Bold = bold;
    r.DefaultAttributes.Italic = italic;
    // Copied after the defaults are filled in, so numbers look like the text around them unless
    // the caller changes them.
    r.NumberAttributes = r.DefaultAttributes;
    r.Keywords = std::move(keywords);
    return r;
}

} // namespace

// The former log is returned so that a temporary log can put it back.
ISqlLog* SetSqlLog(ISqlLog* log) {
    ISqlLog* old = gSqlLog;
    gSqlLog = log;
    return old;
}

ISqlLog* SqlLog() {
    return gSqlLog;
}

// ---- highlighter rules -------------------------------------------------------

THighlighterRules THighlighterRules::BuiltIn() {
    THighlighterRules rules;
    // The main range has to stay first: SaveHighlighter leaves the number attributes of index 0
    // alone and overwrites those of the later ranges.
    THighlightRange main = Range("Default", -1, false, false);
    main.NumberAttributes.Foreground = 0x800080;
    rules.Ranges.push_back(main);
    rules.Ranges.push_back(Range("Keywords", 0x000080, true, false));
    rules.Ranges.push_back(Range("Functions", 0x008080, false, false));
    rules.Ranges.push_back(Range("Comment", 0x808080, false, true));
    rules.Ranges.push_back(Range("String", 0x0000FF, false, false));
    rules.Ranges.push_back(Range("Identifier", 0x008000, false, false));
    rules.Ranges.push_back(Range("Pragma", 0x800000, true, false));
    rules.Ranges.push_back(Range("Operator", 0x000000, false, false));
    rules.Ranges.push_back(Range("DataType", 0x000080, false, true));
    return rules;
}

// Reads into a local list and moves it into Ranges as the last step, so an exception on the way
// leaves the present rules unchanged.
void THighlighterRules::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Exception(
            Tr("The highlighter rule file \"%1\" is not valid: %2").arg(fileName, error.errorString()));
    const QJsonArray ranges = doc.object().value(QStringLiteral("ranges")).toArray();
    // A missing "ranges" key, or one that is not an array, also arrives here as an empty array.
    if (ranges.isEmpty())
        throw Exception(Tr("The highlighter rule file \"%1\" holds no rules").arg(fileName));
    std::vector<THighlightRange> loaded;
    for (const QJsonValue& value : ranges) {
        const QJsonObject o = value.toObject();
        THighlightRange r;
        r.Name = o.value(QStringLiteral("name")).toString();
        r.DefaultAttributes = AttributesFromJson(o.value(QStringLiteral("default")).toObject());
        r.NumberAttributes = AttributesFromJson(o.value(QStringLiteral("number")).toObject());
        for (const QJsonValue& word : o.value(QStringLiteral("keywords")).toArray())
            r.Keywords << word.toString();
        loaded.push_back(std::move(r));
    }
    Ranges = std::move(loaded);
}

void THighlighterRules::SaveToFile(const QString& fileName) const {
    QJsonArray ranges;
    for (const THighlightRange& r : Ranges) {
        QJsonObject o;
        o[QStringLiteral("name")] = r.Name;
        o[QStringLiteral("default")] = AttributesToJson(r.DefaultAttributes);
        o[QStringLiteral("number")] = AttributesToJson(r.NumberAttributes);
        o[QStringLiteral("keywords")] = QJsonArray::fromStringList(r.Keywords);
        ranges.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("ranges")] = ranges;
    // QSaveFile writes to a temporary file that replaces the target in commit(). If opening,
    // writing or committing fails, the old rule file stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !WriteWhole(file, QJsonDocument(root).toJson()) || !file.commit())
        throw Exception(Tr("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

// Ignores case and takes the first match. The pointer leads into Ranges and becomes invalid when
// the vector grows, for example through Element.
THighlightRange* THighlighterRules::FindRange(const QString& name) {
    for (THighlightRange& r : Ranges)
        if (r.Name.compare(name, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

// The search changes nothing, so the cast only lets both overloads share it.
const THighlightRange* THighlighterRules::FindRange(const QString& name) const {
    return const_cast<THighlighterRules*>(this)->FindRange(name);
}

// A name that the built-in rules do not know either is added with default attributes and no
// keywords. Appending can move the ranges, so references obtained earlier must not be kept across
// this call.
THighlightRange& THighlighterRules::Element(const QString& name) {
    if (THighlightRange* range = FindRange(name)) return *range;
    const THighlighterRules builtIn = BuiltIn();
    THighlightRange added;
    if (const THighlightRange* stock = builtIn.FindRange(name))
        added = *stock;
    else
        added.Name = name;
    Ranges.push_back(std::move(added));
    return Ranges.back();
}

// ---- the data module -----------------------------------------------------------

TdmGlobal::TdmGlobal(QObject* owner)
    : QObject(owner), fSqliteMapper(std::make_unique<TBkSqliteMapper>()),
      fMonitor(std::make_unique<TSQLiteMonitor>()) {
    gDataModule = this;
    fCsvExport.SetExportSeparator(esComma);
    fCsvExport.SetQuoteEveryTime(false);
    LoadHighlighter();
    RefreshMappings();
    // The hook captures this, which is why the destructor has to remove it.
    fMonitor->SetOnProfile([this](TASQLite3DB* sender, const char* statement, std::uint64_t elapsed) {
        sqMonitorProfile(sender, statement, elapsed);
    });
    RefreshConfig(cctAll);
}

TdmGlobal::~TdmGlobal() {
    // Comes first so that no profile call reaches a module whose members are being destroyed.
    fMonitor->SetOnProfile(nullptr);
    // A module created later may have taken the place; its pointer must survive.
    if (gDataModule == this) gDataModule = nullptr;
}

TdmGlobal* dmGlobal() {
    return gDataModule;
}

// A missing rule file is the normal state of a first start: the built-in
// rules serve. A file that is there but cannot be read is reported; the
// module still finishes, so the monitor hook and the type mappings are live.
void TdmGlobal::LoadHighlighter() {
    // Set before anything can fail, so both the early return and the catch leave usable rules.
    fHighlighter = THighlighterRules::BuiltIn();
    const QString fileName = TConfiguration::GetHighlightFile();
    if (!QFile::exists(fileName)) return;
    try {
        THighlighterRules loaded;
        loaded.LoadFromFile(fileName);
        fHighlighter = std::move(loaded);
    } catch (const Exception& e) {
        fHighlighterProblem = e.Message();
        MsgError(e.Message());
    }
}

void TdmGlobal::RefreshConfig(TConfigurationChangeType) {
    emit ConfigRefreshed();
}

// Does nothing while there is no configuration. It can be repeated after each change of options,
// as it sets the values anew.
void TdmGlobal::RefreshMappings() {
    TConfiguration* config = Configuration();
    if (!config) return;
    TBkSqliteMapper& mapper = *fSqliteMapper;
    const TDataTypeOptions& options = *config->DataTypeOptions();
    mapper.SetMappings(config->Mappings());
    mapper.SetFormatSettings(options.FormatSettings());
    mapper.SetDateTimeFormat(options.DateTimeFormat());
    mapper.SetDateFormat(options.ShortDateFormat());
    mapper.SetTimeFormat(options.ShortTimeFormat());
    mapper.SetSQLiteDateFormat(options.DateFormat());
    mapper.SetOutputDateTimeFormat(options.OutputFormat());
    mapper.SetOutputDateFormat(options.OutputDateFormat());
    mapper.SetOutputTimeFormat(options.OutputTimeFormat());
    // Must follow the setters above, because it overrides the format settings and the input
    // formats with fixed ISO patterns. NN stands for minutes, as MM is the month. The output
    // formats keep the user's choice.
    if (mapper.SQLiteDateFormat() == sdfSQLite) {
        TFormatSettings settings{};
        settings.DateSeparator = QLatin1Char('-');
        settings.TimeSeparator = QLatin1Char(':');
        settings.ShortDateFormat = QStringLiteral("YYYY-MM-DD");
        settings.LongDateFormat = QStringLiteral("YYYY-MM-DD HH:NN:SS");
        settings.ShortTimeFormat = QStringLiteral("HH:NN:SS");
        settings.LongTimeFormat = QStringLiteral("HH:NN:SS");
        mapper.SetFormatSettings(settings);
        mapper.SetDateTimeFormat(QStringLiteral("YYYY-MM-DD HH:NN:SS"));
        mapper.SetDateFormat(QStringLiteral("YYYY-MM-DD"));
        mapper.SetTimeFormat(QStringLiteral("HH:NN:SS"));
    }
    mapper.SetEncoding(config->GeneralOptions()->Encoding());
}

// The first range holds the main rules: its number attributes are the colour
// of numbers in plain text and stay as they are.
void TdmGlobal::SaveHighlighter() {
    for (std::size_t i = 1; i < fHighlighter.Ranges.size(); ++i)
        fHighlighter.Ranges[i].NumberAttributes = fHighlighter.Ranges[i].DefaultAttributes;
    // If writing fails, the exception passes to the caller and the number attributes copied above
    // stay changed in memory.
    fHighlighter.SaveToFile(TConfiguration::GetHighlightFile());
}

void TdmGlobal::HighlighterEdited() {
    emit HighlighterChanged();
}

// Runs inside the engine's callback: nothing may escape from here.
void TdmGlobal::sqMonitorProfile(TASQLite3DB* sender, const char* statement, std::uint64_t elapsed) {
    ISqlLog* log = gSqlLog;
    if (!log) return;
    try {
        // A null statement is logged as an empty string.
        log->AddMonitorLog(GetDbAlias(sender), QString::fromUtf8(statement ? statement : ""), elapsed);
    } catch (...) {
    }
}
