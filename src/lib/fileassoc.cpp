/*
 * Ties a file extension to a program through two files per file type: a MIME package holding the
 * type's globs, and a desktop entry holding the command. Registering checks its input, merges the
 * new glob into the package already on disk, writes package and entry in that order, and then has
 * the desktop's databases rebuilt. Unregistering scans the packages that carry the common name
 * prefix and takes the glob out where it occurs, leaving the desktop entries alone. The files are
 * the only state, so both calls read them afresh.
 */
#include "fileassoc.h"

#include "gettext.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QLatin1String kMimeNamespace("http://www.freedesktop.org/standards/shared-mime-info");
const QLatin1String kPackagePrefix("corvale-");

QString CannotCreate(const QString& key) {
    return Tr("Cannot create key %s, the user account may not have the required rights to create "
              "registry keys under HKEY_CLASSES_ROOT.")
        .replace(QLatin1String("%s"), key);
}

// The names end up in file names, globs and MIME types, so dots, slashes and blanks are refused,
// and so is an empty name. An extension such as "tar.gz" therefore fails on its inner dot.
bool IsSafeName(const QString& name) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_+\\-]+$"));
    return allowed.match(name).hasMatch();
}

// Drops one leading dot at most: ".txt" and "txt" both give "txt", while "..txt" gives ".txt",
// which IsSafeName then refuses.
QString BareExtension(const QString& extension) {
    return extension.startsWith(u'.') ? extension.mid(1) : extension;
}

// Callers append folder names directly to the result, so it has to end with a slash.
QString DataFolder() {
    return GetShellFolderPath(TShellFolder::sfLocalAppData);
}
QString MimeFolder() {
    return DataFolder() + QLatin1String("mime/");
}
// The type is lowercased here, in DesktopFile and in FileTypeMimeName, so "Data" and "data" share
// one package, one entry and one MIME type.
QString PackageFile(const QString& fileType) {
    return MimeFolder() + QLatin1String("packages/") + kPackagePrefix + fileType.toLower() +
           QLatin1String(".xml");
}
QString DesktopFile(const QString& fileType) {
    return DataFolder() + QLatin1String("applications/") + kPackagePrefix + fileType.toLower() +
           QLatin1String(".desktop");
}

// One MIME package of ours: its type, comment and globs.
struct MimePackage {
    QString type;
    QString comment;
    QStringList globs;
};

// Appends the globs to those already in package, so callers pass a fresh one. On false (file
// missing, broken XML or no type) package may still hold what was read up to that point.
bool ReadPackage(const QString& path, MimePackage& package) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("mime-type"))
            package.type = xml.attributes().value(QLatin1String("type")).toString();
        else if (xml.name() == QLatin1String("comment"))
            package.comment = xml.readElementText();
        else if (xml.name() == QLatin1String("glob"))
            package.globs << xml.attributes().value(QLatin1String("pattern")).toString();
    }
    return !xml.hasError() && !package.type.isEmpty();
}

// QSaveFile puts the new content in the place of the old only on commit, so a failure halfway
// leaves the previous package intact.
void WritePackage(const QString& path, const MimePackage& package) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw ERegistryError(CannotCreate(path));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QLatin1String("mime-info"));
    // Has to follow the start of mime-info, because the declaration attaches to the element just
    // opened.
    xml.writeDefaultNamespace(kMimeNamespace);
    xml.writeStartElement(QLatin1String("mime-type"));
    xml.writeAttribute(QLatin1String("type"), package.type);
    xml.writeTextElement(QLatin1String("comment"), package.comment);
    for (const QString& glob : package.globs) {
        xml.writeEmptyElement(QLatin1String("glob"));
        xml.writeAttribute(QLatin1String("pattern"), glob);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (!file.commit()) throw ERegistryError(CannotCreate(path));
}

// Quotes one argument of a desktop entry's Exec key, then applies the string
// escapes of the key's value ("\" doubled) and doubles "%" for field codes.
QString ExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs the quotes too, or it would vanish from the command line.
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || reserved.contains(c);
    QString text;
    if (quote) {
        text += u'"';
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') text += u'\\';
            text += c;
        }
        text += u'"';
    } else {
        text = argument;
    }
    // Runs after the quoting so that the backslashes added there are doubled as well: a$b becomes
    // "a\$b" with its quotes, then "a\\$b".
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u'%', QLatin1String("%%"));
    return text;
}

// Waits for each tool to finish. A tool that is not installed is skipped and exit codes are
// ignored, so the files count as written either way.
void RefreshDesktopDatabases() {
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mime.isEmpty()) QProcess::execute(mime, {MimeFolder()});
    const QString desktop = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktop.isEmpty()) QProcess::execute(desktop, {DataFolder() + QLatin1String("applications")});
}

} // namespace

QString FileTypeMimeName(const QString& fileType) {
    return QLatin1String("application/x-corvale-") + fileType.toLower();
}

void RegisterFileAssociation(const QString& extension, const QString& fileType, const QString& description,
                             const QString& program, const QString& verb) {
    const QString ext = BareExtension(extension);
    // Both names are checked before anything is written, so a refused name leaves the disk
    // unchanged.
    if (!IsSafeName(ext)) throw ERegistryError(CannotCreate(extension));
    if (!IsSafeName(fileType)) throw ERegistryError(CannotCreate(fileType));
    // The desktop entry holds one key per line, so a line break inside a value would start another
    // key. Tabs and other control characters are refused along with it.
    for (QChar c : program + description + verb)
        if (c.unicode() < u' ') throw ERegistryError(CannotCreate(fileType));

    // The extension's glob on the file type.
    const QString packagePath = PackageFile(fileType);
    MimePackage package;
    // The result may be ignored: on a first registration there is no file and package stays empty.
    // Type and comment are set anew below, so the globs are what carries over from earlier calls.
    ReadPackage(packagePath, package);
    package.type = FileTypeMimeName(fileType);
    package.comment = description;
    const QString glob = QLatin1String("*.") + ext;
    // Registering the same extension twice keeps one glob. The comparison minds case, so "*.txt"
    // and "*.TXT" are two globs.
    if (!package.globs.contains(glob)) package.globs << glob;
    WritePackage(packagePath, package);

    // The verb's command.
    const QString desktopPath = DesktopFile(fileType);
    QDir().mkpath(QFileInfo(desktopPath).absolutePath());
    QSaveFile desktop(desktopPath);
    if (!desktop.open(QIODevice::WriteOnly | QIODevice::Text))
        throw ERegistryError(CannotCreate(desktopPath));
    QString entry;
    entry += QLatin1String("[Desktop Entry]\n");
    entry += QLatin1String("Type=Application\n");
    // Cuts the folder and the last suffix: "/opt/my.tool.bin" gives "my.tool".
    entry += QLatin1String("Name=") + QFileInfo(program).completeBaseName() + u'\n';
    entry += QLatin1String("GenericName=") + description + u'\n';
    entry += QLatin1String("Comment=") + verb + u' ' + description + u'\n';
    // The field code for the file is added outside ExecArgument, which would double its "%" and
    // turn it into plain text.
    entry += QLatin1String("Exec=") + ExecArgument(program) + QLatin1String(" %f\n");
    entry += QLatin1String("MimeType=") + package.type + QLatin1String(";\n");
    // Keeps the entry out of the application menus while it can still open files.
    entry += QLatin1String("NoDisplay=true\n");
    desktop.write(entry.toUtf8());
    // Also reports a failed write above, whose own result is not looked at.
    if (!desktop.commit()) throw ERegistryError(CannotCreate(desktopPath));

    RefreshDesktopDatabases();
}

void UnregisterFileAssociation(const QString& extension) {
    const QString glob = QLatin1String("*.") + BareExtension(extension);
    QDir packages(MimeFolder() + QLatin1String("packages"));
    const QStringList files = packages.entryList({kPackagePrefix + QLatin1String("*.xml")}, QDir::Files);
    bool changed = false;
    for (const QString& name : files) {
        const QString path = packages.filePath(name);
        MimePackage package;
        // Skips unreadable packages and those without this glob, so they are not rewritten. A
        // package that loses its last glob is still written back.
        if (!ReadPackage(path, package) || !package.globs.removeAll(glob)) continue;
        try {
            WritePackage(path, package);
            // Reached only when the write succeeded, so the databases are not rebuilt for nothing.
            changed = true;
        } catch (const ERegistryError&) {
            // Not reported, as documented.
        }
    }
    if (changed) RefreshDesktopDatabases();
}
