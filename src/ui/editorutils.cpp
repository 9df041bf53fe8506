/*
 * Binds two functions of a shared library at run time and transforms SQL text for the editors. One
 * file-wide record holds the binding: a successful load fills it, so a caller loads first and
 * fetches the function pointers afterwards. The text functions do not touch that record. A
 * selection is trimmed, split, changed line by line and joined again, while formatting works on a
 * UTF-16 copy that replaces the caller's text only on success.
 */
#include "editorutils.h"

#include "lib/configuration.h"
#include "parser/format.h"
#include "parser/formatteroptions.h"
#include "translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// The three members are null together or set together, since the loader assigns them in one step
// after both lookups succeed. That is why testing the handle alone is enough.
struct TSyntaxerBinding {
    void* handle = nullptr;
    TSyntaxCheckFunc syntaxCheck = nullptr;
    TFreeAllocateMemFunc freeAllocateMem = nullptr;
};
TSyntaxerBinding gSyntaxer;
QString gSyntaxerFile;

} // namespace

QString SyntaxerLibraryFile() {
    if (!gSyntaxerFile.isEmpty()) return gSyntaxerFile;
    // applicationDirPath() needs a live application object. Without one the link to the running
    // executable is resolved and its last path section dropped: "/opt/app/bin" gives "/opt/app".
    QString folder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    return folder + QLatin1String("/libsyntaxer.so");
}

void SetSyntaxerLibraryFile(const QString& file) {
    gSyntaxerFile = file;
}

void LoadSyntaxerLibrary() {
    LoadSyntaxerLibrary(SyntaxerLibraryFile());
}

void LoadSyntaxerLibrary(const QString& libraryFile) {
    if (gSyntaxer.handle) return;
    const QString message = Tr("Can not load Syntaxer DLL!");
    // A bare name would make dlopen search the library path: only an absolute path is taken.
    if (!QFileInfo(libraryFile).isAbsolute()) throw ESyntaxerError(message);
    // RTLD_NOW resolves the library's undefined functions here, so an unmet dependency fails as a
    // load error and not at a later call. RTLD_LOCAL keeps its symbols out of the lookups of
    // libraries loaded afterwards.
    void* handle = dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw ESyntaxerError(message);
    auto freeMem = reinterpret_cast<TFreeAllocateMemFunc>(dlsym(handle, "FreeAllocateMem"));
    auto check = reinterpret_cast<TSyntaxCheckFunc>(dlsym(handle, "SyntaxCheck"));
    if (!freeMem || !check) {
        dlclose(handle);
        throw ESyntaxerError(message);
    }
    // The values follow the declaration order of the members, not the order of the lookups above.
    gSyntaxer = {handle, check, freeMem};
}

TSyntaxCheckFunc SyntaxerSyntaxCheck() {
    return gSyntaxer.syntaxCheck;
}

TFreeAllocateMemFunc SyntaxerFreeAllocateMem() {
    return gSyntaxer.freeAllocateMem;
}

bool SyntaxerLoaded() {
    return gSyntaxer.handle != nullptr;
}

void CommentLines(QStringList& lines) {
    for (QString& line : lines)
        line = QLatin1String("--") + line;
}

void UncommentLines(QStringList& lines) {
    for (QString& line : lines) {
        // One pair goes per call, so a line commented twice needs two calls: "----x" becomes
        // "--x", then "x".
        const int at = line.indexOf(QLatin1String("--"));
        if (at >= 0) line.remove(at, 2);
    }
}

QString CommentSelection(const QString& selection, bool comment) {
    const QString trimmed = selection.trimmed();
    if (trimmed.isEmpty()) return selection;
    QString text = trimmed;
    // Without this each line but the last would keep a carriage return. Commenting "a\r\nb" gives
    // "--a\n--b\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    if (comment)
        CommentLines(lines);
    else
        UncommentLines(lines);
    QString result;
    for (const QString& line : lines)
        result += line + u'\n';
    return result;
}

bool FormatSqlText(int formatType, QString& text) {
    const sqlparse::TFormatType type = formatType == 1 ? sqlparse::ftTriggerAction : sqlparse::ftSql;
    sqlparse::TFormatterSettings settings;
    settings.SetFormatType(type);
    // The options replace the whole settings object, so the type has to be passed in again; the
    // value set above counts only when there is no configuration.
    if (const TConfiguration* config = Configuration())
        settings = sqlparse::FormatterSettingsFromOptions(*config->SQLEditorOptions(), type);
    std::u16string formatted = text.toStdU16String();
    if (!sqlparse::FormatSql(settings, formatted)) return false;
    text = QString::fromStdU16String(formatted);
    return true;
}
