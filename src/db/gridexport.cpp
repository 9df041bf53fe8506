/*
 * Writes the rows of a grid's data set as CSV, HTML or XML text, to a file, the clipboard or a
 * string. ExportGrid drives an export: it checks the data set, collects the columns, lets the
 * format's BuildDocument produce the text and calls SaveDocument only if that succeeded. The text
 * writers collect output in fText through AddText, and Flush encodes it and passes it to a
 * QSaveFile that stays uncommitted until the end, so a cancelled or failed export leaves an
 * existing target file as it was. Values become text in ExportValueText, and CheckEncodable
 * refuses a character the chosen encoding cannot hold before it reaches the encoder.
 */
#include "db/gridexport.h"

#include "components/ansitext.h"
#include "lib/gettext.h"
#include "lib/utils.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>

#include <sqlcipher/sqlite3.h>

#include <unicode/ucnv.h>

#include <cmath>

// ---- encodings -----------------------------------------------------------------------

namespace {

// A text is cut into pieces of this many characters before it is encoded.
constexpr qsizetype kFlushChars = 1 << 16;

} // namespace

// Owns the ICU converter and closes it. The pointer may still be null when opening failed, hence
// the test in the destructor.
struct TExportTextEncoder::TConverter {
    UConverter* converter = nullptr;
    ~TConverter() {
        if (converter) ucnv_close(converter);
    }
};

TExportTextEncoder::TExportTextEncoder(TExportEncoding encoding) : fEncoding(encoding) {
    // The UTF encodings need no ICU converter, so fConverter stays null for them. Encode and
    // Unencodable must therefore look at fEncoding before they touch it.
    if (encoding != encAnsi) return;
    fConverter = std::make_unique<TConverter>();
    UErrorCode status = U_ZERO_ERROR;
    fConverter->converter = ucnv_open(AnsiConverterName(AnsiCodePage()), &status);
    if (U_FAILURE(status))
        throw EJvExportDBGridException(QStringLiteral("Code page %1 is not available").arg(AnsiCodePage()));
    status = U_ZERO_ERROR;
    // By default ICU silently writes a substitute for a character the code page lacks. With the
    // STOP callback it returns an error instead, which Unencodable relies on to find the
    // character.
    ucnv_setFromUCallBack(fConverter->converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
}

// Defined here because the unique_ptr can only delete TConverter where that type is complete.
TExportTextEncoder::~TExportTextEncoder() = default;

// Gives the bytes that must stand before the first encoded text; StartText puts them into the byte
// buffer. An ANSI text has no mark, so the result is empty.
QByteArray TExportTextEncoder::Bom() const {
    switch (fEncoding) {
    case encUtf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case encUtf16:
        return QByteArray("\xFF\xFE", 2);
    case encUtf16BE:
        return QByteArray("\xFE\xFF", 2);
    case encAnsi:
        break;
    }
    return QByteArray();
}

QString TExportTextEncoder::CharsetName() const {
    switch (fEncoding) {
    case encUtf8:
        return QStringLiteral("UTF-8");
    // Both byte orders share one name, since the byte order mark tells a reader which of them was
    // written.
    case encUtf16:
    case encUtf16BE:
        return QStringLiteral("UTF-16");
    case encAnsi:
        break;
    }
    switch (AnsiCodePage()) {
    case 936:
        return QStringLiteral("GBK");
    case 932:
        return QStringLiteral("windows-31j");
    default:
        return QStringLiteral("windows-1252");
    }
}

// Appends the encoded text to out and keeps what is already there, such as the byte order mark. In
// an ANSI code page a character without a form is dropped without notice, so a caller that must
// not lose one asks Unencodable first.
void TExportTextEncoder::Encode(const QString& text, QByteArray& out) const {
    switch (fEncoding) {
    case encUtf8:
        out += text.toUtf8();
        return;
    case encUtf16:
    case encUtf16BE: {
        const qsizetype start = out.size();
        // Each UTF-16 unit takes two bytes, and surrogates are copied like other units. U+20AC
        // becomes AC 20 in little endian and 20 AC in big endian.
        out.resize(start + text.size() * 2);
        char* p = out.data() + start;
        const bool big = fEncoding == encUtf16BE;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            *p++ = static_cast<char>(big ? u >> 8 : u & 0xFF);
            *p++ = static_cast<char>(big ? u & 0xFF : u >> 8);
        }
        return;
    }
    case encAnsi:
        break;
    }
    if (text.isEmpty()) return;
    UConverter* converter = fConverter->converter;
    const qsizetype start = out.size();
    // Reserves the worst case so that the converter cannot run out of room; the truncate at the
    // end cuts the array back to the bytes really written.
    out.resize(start + UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter)));
    char* target = out.data() + start;
    const char* targetEnd = out.data() + out.size();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* sourceEnd = source + text.size();
    // Characters that cannot be written stop the converter: skip each one.
    while (source < sourceEnd) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, targetEnd, &source, sourceEnd, nullptr, true, &status);
        // Clears the state the failed character left in the converter. The source and target
        // pointers are kept, so the next round goes on right after that character.
        ucnv_reset(converter);
        if (!U_FAILURE(status)) break;
        if (status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND) break;
    }
    out.truncate(target - out.constData());
}

// Returns the index of the first UTF-16 unit that has no form in the encoding, or -1 if the whole
// text can be written. An empty text gives -1.
qsizetype TExportTextEncoder::Unencodable(const QString& text) const {
    if (fEncoding != encAnsi) {
        // Only a lone surrogate has no UTF form.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A valid pair is stepped over as one character; a surrogate that reaches the test
            // below has no partner.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate()) return i;
        }
        return -1;
    }
    if (text.isEmpty()) return -1;
    // Texts of plain ASCII pass every code page.
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return -1;
    UConverter* converter = fConverter->converter;
    // The converted bytes are thrown away, only the status counts. A small fixed buffer thus
    // serves a text of any length.
    char buffer[1024];
    const auto* begin = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* source = begin;
    const UChar* sourceEnd = begin + text.size();
    qsizetype result = -1;
    while (source < sourceEnd) {
        char* target = buffer;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, buffer + sizeof buffer, &source, sourceEnd, nullptr, true,
                         &status);
        // The buffer is full but the source has moved on, so the loop continues with the target
        // back at the start of the buffer.
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) {
            // The source stands after the character that failed.
            int8_t length = 1;
            UChar invalid[4];
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidUChars(converter, invalid, &length, &ignored);
            // Steps back over the failed character to its first unit. With code page 1252 and the
            // text "ab" followed by U+4E2D, the source stands at 3 and the length is 1, which
            // gives 2. A surrogate pair has length 2, so its high half is reported.
            result = (source - begin) - (U_SUCCESS(ignored) ? length : 1);
        }
        break;
    }
    // The converter is shared with Encode and may have stopped in the middle of a text, so it must
    // be reset before its next use.
    ucnv_reset(converter);
    return result;
}

// ---- values ----------------------------------------------------------------------------

QString ExportValueText(const TValue& value) {
    if (value.IsNull()) return QString();
    const QVariant& data = value.Data();
    switch (value.StorageClass()) {
    case SQLITE_INTEGER:
        // A number that was already turned into a date leaves this switch and is formatted as a
        // date below, not as its raw number.
        if (data.typeId() != QMetaType::QDateTime) return QString::number(data.toLongLong());
        break;
    case SQLITE_FLOAT:
        if (data.typeId() != QMetaType::QDateTime)
            return QString::number(data.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case SQLITE_BLOB:
        // Binary data is written as upper case hex, two digits a byte: the bytes 0A FF give
        // "0AFF".
        return QString::fromLatin1(data.toByteArray().toHex().toUpper());
    default:
        break;
    }
    switch (data.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return QString::number(data.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(data.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(data.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime: {
        const QDateTime dateTime = data.toDateTime();
        const QTime time = dateTime.time();
        // Milliseconds appear only when they are not zero, so the texts within one column can
        // differ in length.
        return dateTime.toString(time.msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                             : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return data.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return data.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        // A text held as bytes that are no valid text.
        return value.StorageClass() == SQLITE_TEXT
                   ? QString::fromUtf8(data.toByteArray())
                   : QString::fromLatin1(data.toByteArray().toHex().toUpper());
    case QMetaType::QString:
        // Bytes of a text that are not UTF-8 as the grid shows them.
        return ShownStoredText(data.toString());
    default:
        return data.toString();
    }
}

// Gives the type name for the FIELDTYPE attribute of the XML export. Several types are folded into
// one name first; for the rest a leading "ft" is cut off, so "ftInteger" would give "Integer".
QString ExportFieldTypeName(TFieldType type) {
    switch (type) {
    case ftFixedChar:
        return QStringLiteral("String");
    case ftFixedWideChar:
        return QStringLiteral("WideString");
    case ftFMTBcd:
        return QStringLiteral("FMTBCD");
    case ftFmtMemo:
        return QStringLiteral("Memo");
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        return QStringLiteral("Blob");
    default:
        break;
    }
    QString name = FieldTypeName(type);
    return name.startsWith(QStringLiteral("ft")) ? name.mid(2) : name;
}

// Tells whether the values of a type can be written as text. A visible column that fails this test
// keeps its place: CSV leaves the cell empty, HTML writes a blank cell, and XML lists the field
// but gives the rows no attribute for it.
bool CanExportField(TFieldType type) {
    switch (type) {
    case ftUnknown:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
    case ftVariant:
    case ftInterface:
    case ftIDispatch:
    case ftGuid:
        return false;
    default:
        return true;
    }
}

// ---- the base -----------------------------------------------------------------------

TJvCustomDBGridExport::TJvCustomDBGridExport() = default;

TJvCustomDBGridExport::~TJvCustomDBGridExport() = default;

void TJvCustomDBGridExport::CheckDataSet() const {
    if (!fDataSet) throw EJvExportDBGridException(QStringLiteral("No grid assigned"));
    if (!fDataSet->Active())
        throw EJvExportDBGridException(QStringLiteral("Dataset or DataSource unassigned"));
}

// Rebuilds the column list for each export. If OnFilterField is set it replaces the default list
// altogether: the list is empty when it is called and holds just what it adds.
void TJvCustomDBGridExport::CollectColumns() {
    fColumns.clear();
    if (OnFilterField) {
        OnFilterField(*this);
        return;
    }
    for (int i = 0; i < fDataSet->FieldCount(); ++i) {
        TRecordColumn column;
        column.Visible = fDataSet->FieldVisible(i);
        column.ColumnName = fDataSet->FieldCaption(i);
        // Field is the index in the data set and is what CellValue reads by. It need not equal the
        // position in fColumns once OnFilterField has built the list.
        column.Field = i;
        column.DataType = fDataSet->FieldDataType(i);
        column.Width = fDataSet->FieldWidth(i);
        column.Exportable = column.Visible && CanExportField(column.DataType);
        fColumns.push_back(column);
    }
}

// Returns false when the export was cancelled or a cell failed in silent mode; nothing is saved
// then. Other failures leave as exceptions.
bool TJvCustomDBGridExport::ExportGrid() {
    CheckDataSet();
    CollectColumns();
    // Cleans up on each way out, whether by return or by exception. An exception leaving a
    // destructor would end the program, so those of CloseDocument are swallowed, and the output is
    // discarded even then. After a successful commit there is no output left to discard.
    struct TCloser {
        TJvCustomDBGridExport& writer;
        ~TCloser() {
            try {
                writer.CloseDocument();
            } catch (...) {
            }
            writer.DiscardOutput();
        }
    } closer{*this};
    const bool result = BuildDocument();
    if (result) SaveDocument();
    return result;
}

// A handler stops the export by clearing continueExport; without a handler the export goes on.
bool TJvCustomDBGridExport::ReportProgress(std::uint32_t min, std::uint32_t max, std::uint32_t position) {
    bool continueExport = true;
    if (OnProgress) OnProgress(min, max, position, fCaption, continueExport);
    return continueExport;
}

// Rewinds the data set and calls writeRecord once for each row, with that row as the current one
// for CellValue. Returns false as soon as a progress handler asks to stop, also when it does so in
// the last report after the final row.
bool TJvCustomDBGridExport::WalkRows(const std::function<void()>& writeRecord) {
    // A data set that reads forward does not know its count: the maximum
    // stays 0 until the end.
    const int count = fDataSet->RecordCount();
    const auto max = static_cast<std::uint32_t>(std::max(count, 0));
    if (!ReportProgress(0, max, 0)) return false;
    fDataSet->Rewind();
    std::uint32_t written = 0;
    while (fDataSet->Next()) {
        writeRecord();
        ++written;
        if (!ReportProgress(0, max, written)) return false;
    }
    // With an unknown count the rows written serve as the maximum at last. Three rows are reported
    // as 0 of 0, 1 of 0, 2 of 0, 3 of 0 and then 3 of 3.
    return ReportProgress(0, count < 0 ? written : max, count < 0 ? written : max);
}

TValue TJvCustomDBGridExport::CellValue(const TRecordColumn& column) const {
    if (column.Field < 0) return TValue::Null();
    return fDataSet->CurrentValue(column.Field);
}

// Must be called from within a catch block, because it rethrows the current exception to learn its
// type and message. If not silent, it throws that same exception on to the caller; if silent, it
// keeps the message, calls OnException and returns.
void TJvCustomDBGridExport::HandleExportError() {
    try {
        throw;
    } catch (const Exception& e) {
        fLastExceptionMessage = e.Message();
    } catch (const std::exception& e) {
        fLastExceptionMessage = QString::fromUtf8(e.what());
    }
    if (!fSilent) throw;
    if (OnException) OnException();
}

// Throws if the text holds a character the encoding cannot write, and names the character, the
// place and the column. This ends the export instead of letting the encoder drop the character.
void TJvCustomDBGridExport::CheckEncodable(const TExportTextEncoder& encoder, const QString& text,
                                           const QString& column) const {
    const qsizetype at = encoder.Unencodable(text);
    if (at < 0) return;
    const char32_t code = text.at(at).isHighSurrogate() && at + 1 < text.size()
                              ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                              : text.at(at).unicode();
    // Pads to at least four hex digits: 0xE9 gives U+00E9, while 0x1F600 gives U+1F600.
    const QString character =
        QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
    // Rows count from 0 in the data set and from 1 in the message. A negative current row means
    // that no row is being read, so the header is named.
    const QString where = fDataSet && fDataSet->CurrentRow() >= 0
                              ? Tr("row %1").arg(fDataSet->CurrentRow() + 1)
                              : Tr("the header");
    throw EJvExportDBGridException(Tr("The character %1 in %2, column \"%3\" cannot be written in %4.")
                                       .arg(character, where, column, encoder.CharsetName()));
}

// Opens the file on first use, so an export that fails before its first flush never touches the
// disk. When opening fails fOutput is reset, so a file held there is always an open one.
QSaveFile& TJvCustomDBGridExport::OutputFile() {
    if (!fOutput) {
        fOutput = std::make_unique<QSaveFile>(fFileName);
        if (!fOutput->open(QIODevice::WriteOnly)) {
            const QString message = fOutput->errorString();
            fOutput.reset();
            throw EJvExportDBGridException(Tr("Can not write the file %1: %2").arg(fFileName, message));
        }
    }
    return *fOutput;
}

void TJvCustomDBGridExport::CommitOutput() {
    QSaveFile& file = OutputFile();
    const bool ok = file.commit();
    // The message must be copied before the reset destroys the file object.
    const QString message = file.errorString();
    fOutput.reset();
    if (!ok) throw EJvExportDBGridException(Tr("Can not write the file %1: %2").arg(fFileName, message));
}

// Drops what was written so far and leaves the target file alone. Does nothing when no file is
// open.
void TJvCustomDBGridExport::DiscardOutput() {
    if (fOutput) fOutput->cancelWriting();
    fOutput.reset();
}

// ---- text writers -------------------------------------------------------------------

TJvCustomDBGridTextExport::TJvCustomDBGridTextExport() = default;

TJvCustomDBGridTextExport::~TJvCustomDBGridTextExport() = default;

// Must run before AddText and Encoder are used in BuildDocument. It makes a new encoder for the
// current encoding and places the byte order mark in fBytes, so the first Flush writes it ahead of
// the text.
void TJvCustomDBGridTextExport::StartText() {
    fEncoder = std::make_unique<TExportTextEncoder>(Encoding());
    fText.clear();
    fBytes = fEncoder->Bom();
}

// Collects text and flushes once 65536 characters are reached, which bounds the memory a long
// export needs. With fKeepText set nothing is flushed and Text() holds the whole document. Strings
// are added whole, so a surrogate pair inside one is not split between two flushes.
void TJvCustomDBGridTextExport::AddText(const QString& text) {
    fText += text;
    if (!fKeepText && fText.size() >= kFlushChars) Flush();
}

void TJvCustomDBGridTextExport::Flush() {
    fEncoder->Encode(fText, fBytes);
    fText.clear();
    QSaveFile& file = OutputFile();
    if (file.write(fBytes) != fBytes.size())
        throw EJvExportDBGridException(
            Tr("Can not write the file %1: %2").arg(FileName(), file.errorString()));
    fBytes.clear();
}

void TJvCustomDBGridTextExport::SaveDocument() {
    // Writes the rest that stayed below the flush limit. For a document without text this still
    // writes the byte order mark, if there is one.
    Flush();
    CommitOutput();
}

void TJvCustomDBGridTextExport::CloseDocument() {
    fText.clear();
    fBytes.clear();
}

// ---- CSV --------------------------------------------------------------------------------

QString ExportSeparatorText(TExportSeparator separator) {
    switch (separator) {
    case esTab:
        return QStringLiteral("\t");
    case esSemiColon:
        return QStringLiteral(";");
    case esComma:
        return QStringLiteral(",");
    case esSpace:
        return QStringLiteral(" ");
    case esPipe:
        return QStringLiteral("|");
    }
    return QStringLiteral("\t");
}

TJvDBGridCSVExport::TJvDBGridCSVExport() {
    SetCaption(Tr("Exporting to CSV/Text..."));
}

void TJvDBGridCSVExport::SetDestination(TExportDestination value) {
    fDestination = value;
    SetCaption(value == edClipboard ? Tr("Exporting to Clipboard...") : Tr("Exporting to CSV/Text..."));
}

// Quotes a field if it holds the separator, a quote or a line break, or if quoteAlways asks for
// it. Quotes inside are doubled: a"b becomes "a""b".
QString TJvDBGridCSVExport::QuoteField(const QString& text, const QString& separator, bool quoteAlways) {
    if (!quoteAlways && !text.contains(separator) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Writes the optional line of column names and then one line for each row. A range other than
// erAll ends after the names and counts as success.
bool TJvDBGridCSVExport::BuildDocument() {
    const QString separator = ExportSeparatorText(fExportSeparator);
    const QString lineEnd = QStringLiteral("\r\n");
    // The clipboard needs the whole text at once, so flushing is turned off. Without this the
    // first flush would open a file and empty fText.
    SetKeepText(fDestination == edClipboard);
    StartText();
    auto& columns = Columns();
    if (fShowColumnName) {
        QString line;
        bool first = true;
        for (const TRecordColumn& column : columns) {
            if (!column.Visible) continue;
            CheckEncodable(Encoder(), column.ColumnName, column.ColumnName);
            if (!first) line += separator;
            first = false;
            line += QuoteField(column.ColumnName, separator, false);
        }
        AddText(line + lineEnd);
    }
    if (fExportRange != erAll) return true;

    bool result = true;
    QString line;
    const bool walked = WalkRows([&] {
        line.clear();
        bool first = true;
        for (const TRecordColumn& column : columns) {
            if (!column.Visible) continue;
            if (!first) line += separator;
            first = false;
            // The separator is already written, so a column that cannot be exported leaves an
            // empty cell and later cells stay under their names.
            if (!column.Exportable) continue;
            try {
                const TValue value = CellValue(column);
                // NULL stays without quotes even when each field is to be quoted, while an empty
                // text then becomes "". This keeps the two apart in the file.
                if (value.IsNull()) continue;
                const QString text = ExportValueText(value);
                CheckEncodable(Encoder(), text, column.ColumnName);
                line += QuoteField(text, separator, fQuoteEveryTime);
            } catch (const EJvExportDBGridException&) {
                throw;
            } catch (const std::exception&) {
                result = false;
                HandleExportError();
            }
        }
        line += lineEnd;
        AddText(line);
    });
    return walked && result;
}

// For the clipboard the text is handed over from memory, with no encoding and no byte order mark.
void TJvDBGridCSVExport::SaveDocument() {
    if (fDestination == edFile) {
        TJvCustomDBGridTextExport::SaveDocument();
        return;
    }
    if (!fClipboard) throw EJvExportDBGridException(QStringLiteral("No clipboard"));
    fClipboard->SetText(Text());
}

// ---- HTML -------------------------------------------------------------------------------

namespace {

QString HtmlEscape(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            result += QStringLiteral("&amp;");
            break;
        case '<':
            result += QStringLiteral("&lt;");
            break;
        case '>':
            result += QStringLiteral("&gt;");
            break;
        case '"':
            result += QStringLiteral("&quot;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Writes the low 24 bits as six hex digits with leading zeros, so 0xFF gives "0000ff".
QString ColorText(std::uint32_t color) {
    return QStringLiteral("%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

TJvDBGridHTMLExport::TJvDBGridHTMLExport()
    : fDocTitle(QStringLiteral("Grid to HTML Export")),
      fHeader({QStringLiteral("<html><head><title><#TITLE></title>"), QStringLiteral("<style type=text/css>"),
               QStringLiteral("#STYLE"), QStringLiteral("</style>"), QStringLiteral("</head><body>")}),
      fFooter({QStringLiteral("</body></html>")}) {
    SetCaption(Tr("Exporting to HTML..."));
}

// Maps a point size to the HTML font sizes 1 to 7. The sign is ignored, so -10 and 10 both give 2,
// and sizes above 35 give 7.
int TJvDBGridHTMLExport::HtmlFontSize(int points) {
    const int size = std::abs(points);
    if (size <= 8) return 1;
    if (size <= 10) return 2;
    if (size <= 12) return 3;
    if (size <= 17) return 4;
    if (size <= 23) return 5;
    if (size <= 35) return 6;
    return 7;
}

QString TJvDBGridHTMLExport::CssStyle(const TExportFont& font) {
    QString style;
    if (font.Bold) style += QStringLiteral("FONT-WEIGHT: bold; ");
    if (font.Italic) style += QStringLiteral("FONT-STYLE: italic; ");
    // Both lines must share one declaration, because a second TEXT-DECORATION in the same rule
    // would replace the first.
    if (font.Underline && font.StrikeOut)
        style += QStringLiteral("TEXT-DECORATION: underline line-through; ");
    else if (font.Underline)
        style += QStringLiteral("TEXT-DECORATION: underline; ");
    else if (font.StrikeOut)
        style += QStringLiteral("TEXT-DECORATION: line-through; ");
    return style;
}

// The text goes in as markup, so the caller must have escaped it. The arguments are filled in by
// one call, which keeps a "%1" inside the text from being taken for a placeholder.
QString TJvDBGridHTMLExport::FontTag(const TExportFont& font, const QString& text) {
    QString wrapped = text;
    if (font.Bold) wrapped = QStringLiteral("<b>") + wrapped + QStringLiteral("</b>");
    if (font.Italic) wrapped = QStringLiteral("<i>") + wrapped + QStringLiteral("</i>");
    if (font.Underline) wrapped = QStringLiteral("<u>") + wrapped + QStringLiteral("</u>");
    if (font.StrikeOut) wrapped = QStringLiteral("<s>") + wrapped + QStringLiteral("</s>");
    return QStringLiteral("<font face=\"%1\" color=\"#%2\" size=\"%3\">%4</font>")
        .arg(HtmlEscape(font.Name), ColorText(font.Color), QString::number(HtmlFontSize(font.Size)), wrapped);
}

// Builds the page in memory without opening a file, since kept text is not flushed. It repeats the
// check and the column collection that ExportGrid would do. A cancelled walk gives an empty
// string.
QString TJvDBGridHTMLExport::GenerateHTMLText() {
    CheckDataSet();
    CollectColumns();
    SetKeepText(true);
    const bool result = BuildDocument();
    // The text must be taken before CloseDocument clears the buffer.
    const QString text = result ? Text() : QString();
    SetKeepText(false);
    CloseDocument();
    return text;
}

// Builds the style rules and the header row first, because the styles belong in the head and must
// be known before the first text is added. Unlike the CSV export it does not catch errors of
// single cells: one of them ends the export.
bool TJvDBGridHTMLExport::BuildDocument() {
    StartText();
    const auto& columns = Columns();
    QString headerRow = QStringLiteral("<tr>");
    QString style;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].Visible) continue;
        CheckEncodable(Encoder(), columns[i].ColumnName, columns[i].ColumnName);
        headerRow += QStringLiteral("<th >%1</th>").arg(FontTag(fFont, HtmlEscape(columns[i].ColumnName)));
        // The class number is the index in the full column list, hidden columns included. The
        // cells below use the same index, so style and cell match: with column 1 hidden, the
        // numbers are 0, 2 and so on.
        style += QStringLiteral(".Column%1 {FONT-FAMILY: %2; FONT-SIZE: %3pt; %4 ; COLOR: #%5; }\r\n")
                     .arg(QString::number(i), fFont.Name, QString::number(fFont.Size), CssStyle(fFont),
                          ColorText(fFont.Color));
    }
    headerRow += QStringLiteral("</tr>");

    QString head;
    for (const QString& line : fHeader)
        head += line + QStringLiteral("\r\n");
    // The placeholders may stand in any header line and in any letter case. A header without them
    // is written as it is, with no title or styles added.
    head.replace(QStringLiteral("<#TITLE>"), fDocTitle, Qt::CaseInsensitive);
    head.replace(QStringLiteral("#STYLE"), style, Qt::CaseInsensitive);
    CheckEncodable(Encoder(), head, QString());
    const QString lineEnd = QStringLiteral("\r\n");
    AddText(head + lineEnd);
    AddText(QStringLiteral("<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">") +
            lineEnd);
    if (fIncludeColumnHeader) AddText(headerRow + lineEnd);

    QString line;
    const bool walked = WalkRows([&] {
        line = QStringLiteral("<tr>");
        for (size_t i = 0; i < columns.size(); ++i) {
            const TRecordColumn& column = columns[i];
            if (!column.Visible) continue;
            QString text;
            if (column.Exportable) {
                text = ExportValueText(CellValue(column));
                CheckEncodable(Encoder(), text, column.ColumnName);
            }
            line +=
                QStringLiteral("<td class=\"column%1\">%2</td>")
                    .arg(QString::number(i), text.isEmpty() ? QStringLiteral("&nbsp;") : HtmlEscape(text));
        }
        line += QStringLiteral("</tr>") + lineEnd;
        AddText(line);
    });
    // The page is left without its closing tags here. That does no harm, as both callers drop the
    // text when the result is false.
    if (!walked) return false;
    AddText(QStringLiteral("</table>") + lineEnd);
    for (const QString& footerLine : fFooter)
        AddText(footerLine + lineEnd);
    return true;
}

// ---- XML --------------------------------------------------------------------------------

namespace {

// The characters an XML name may begin with. The gaps at 0xD7 and 0xF7 leave out the
// multiplication and division signs.
bool IsNameStartChar(char32_t c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The characters an XML document may hold. Control characters other than tab, line feed and
// carriage return are left out, and so are surrogates, 0xFFFE and 0xFFFF.
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes a character as its hex code: a space gives _x0020_, and 0x1F600 gives _x0001F600_ with
// eight digits. The upper casing also hits the x of the prefix, so that is put back afterwards.
QString Escaped(char32_t c) {
    if (c > 0xFFFF)
        return QStringLiteral("_x%1_")
            .arg(static_cast<uint>(c), 8, 16, QLatin1Char('0'))
            .toUpper()
            .replace(QStringLiteral("_X"), QStringLiteral("_x"));
    return QStringLiteral("_x%1_")
        .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("_X"), QStringLiteral("_x"));
}

// "_xHHHH_" or "_xHHHHHHHH_" starts at i.
bool EscapeAt(const QString& text, qsizetype i) {
    auto hexRun = [&](qsizetype digits) {
        // The closing underscore stands right after the digits. For "_x0020_" at 0 that is index
        // 6, so a text that ends earlier is no escape.
        if (i + 2 + digits >= text.size() || text.at(i + 2 + digits) != QLatin1Char('_')) return false;
        for (qsizetype k = 0; k < digits; ++k)
            if (!isxdigit(text.at(i + 2 + k).unicode() < 0x80 ? text.at(i + 2 + k).toLatin1() : 'g'))
                return false;
        return true;
    };
    return text.at(i) == QLatin1Char('_') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('x') &&
           (hexRun(4) || hexRun(8));
}

// Replaces each character that accept refuses by its hex form. The second argument of accept is
// true only for the first character, which lets names apply the stricter rule there.
template <typename Accept> QString EncodeXmlText(const QString& text, Accept accept) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        // A text that already looks like an escape gets its underscore escaped, or a reader would
        // decode it by mistake: "_x0020_" becomes "_x005F_x0020_".
        if (EscapeAt(text, i)) {
            result += QStringLiteral("_x005F_");
        } else if (!accept(code, result.isEmpty())) {
            result += Escaped(code);
        } else {
            result += text.mid(i, units);
        }
        // Skips the low half of a pair that was handled as one character.
        i += units - 1;
    }
    return result;
}

} // namespace

TJvDBGridXMLExport::TJvDBGridXMLExport() {
    SetCaption(Tr("Exporting to XML..."));
}

// Turns a column caption into a valid XML name: "1 a" becomes "_x0031__x0020_a". An empty caption
// becomes "_", since a name cannot be empty.
QString TJvDBGridXMLExport::EncodeName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("_");
    return EncodeXmlText(name,
                         [](char32_t c, bool first) { return first ? IsNameStartChar(c) : IsNameChar(c); });
}

// Handles only characters XML cannot hold at all. Markup characters such as & and < are left to
// QXmlStreamWriter, which escapes them when it writes the attribute.
QString TJvDBGridXMLExport::EncodeValue(const QString& value) {
    return EncodeXmlText(value, [](char32_t c, bool) { return IsXmlChar(c); });
}

// Builds the field list and the rows in one string and adds it to the output at the end, so the
// whole document is in memory even when it goes to a file. Each row is one element with its values
// as attributes.
bool TJvDBGridXMLExport::BuildDocument() {
    StartText();
    QString document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    const auto& columns = Columns();
    std::vector<QString> names(columns.size());
    QSet<QString> used;
    for (size_t i = 0; i < columns.size(); ++i) {
        names[i] = EncodeName(columns[i].ColumnName);
        // An element holds each attribute once: a second column of that name
        // would make the file unreadable.
        if (!columns[i].Exportable) continue;
        // The encoded names are compared, since those become the attributes. An empty caption and
        // the caption "_" both give "_" and so clash.
        if (used.contains(names[i]))
            throw EJvExportDBGridException(
                Tr("Two columns are named \"%1\"; XML needs a name for each.").arg(columns[i].ColumnName));
        used.insert(names[i]);
    }

    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (size_t i = 0; i < columns.size(); ++i) {
        const TRecordColumn& column = columns[i];
        // Columns that are hidden or have no field in the data set are not listed. A visible
        // column whose type cannot be exported still is.
        if (!column.Visible || column.Field < 0) continue;
        const QString name = EncodeValue(column.ColumnName);
        CheckEncodable(Encoder(), name, column.ColumnName);
        xml.writeStartElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("ATTRNAME"), name);
        xml.writeAttribute(QStringLiteral("FIELDTYPE"), ExportFieldTypeName(column.DataType));
        xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(column.Width));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    const bool walked = WalkRows([&] {
        xml.writeStartElement(QStringLiteral("ROW"));
        for (size_t i = 0; i < columns.size(); ++i) {
            const TRecordColumn& column = columns[i];
            if (!column.Exportable) continue;
            const QString text = EncodeValue(ExportValueText(CellValue(column)));
            CheckEncodable(Encoder(), text, column.ColumnName);
            CheckEncodable(Encoder(), names[i], column.ColumnName);
            xml.writeAttribute(names[i], text);
        }
        xml.writeEndElement();
    });
    if (!walked) return false;
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    // The writer does not throw by itself, so its error state is checked once before the text is
    // passed on.
    if (xml.hasError()) throw EJvExportDBGridException(Tr("The XML document could not be written"));
    // Written by hand because the writer fills a string and cannot know the encoding that Flush
    // applies later.
    AddText(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" standalone=\"no\"?>\n")
                .arg(Encoder().CharsetName()));
    // Trimming removes line breaks that the automatic formatting puts around the document, so the
    // root element follows right below the declaration.
    AddText(document.trimmed() + QLatin1Char('\n'));
    return true;
}
