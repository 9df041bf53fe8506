/*
 * Writes the rows of a grid export as a Word document or an Excel workbook. Both exporters work in
 * three steps: BuildDocument walks the rows and returns false when the result must not be kept,
 * SaveDocument finishes the file, and CloseDocument drops what was built. The Word exporter
 * gathers its XML in memory and packs it into a zip when saving, while the Excel exporter streams
 * rows to a workbook opened at the start of the build. Each writes under a temporary name beside
 * the target and renames it at the end, so a failed export leaves an existing target untouched.
 */
#include "db/officeexport.h"

#include "lib/gettext.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlcipher/sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <cstdio>

// Counts from 1 in a base-26 system without a zero, which is why 1 is subtracted before each step:
// 26 gives Z, and 28 gives B, then A in front, so AB. Zero or less gives an empty text.
QString ExcelColumnName(int column) {
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// ---- temporary target ---------------------------------------------------------------

TExportTempFile::TExportTempFile(const QString& target) : fTarget(target) {
    // The random number is padded to eight hex digits, as in book.xlsx.0000a1f3.part. Keeping the
    // file in the target's folder keeps both on one file system, which rename needs.
    fPath = QStringLiteral("%1.%2.part")
                .arg(target)
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

TExportTempFile::~TExportTempFile() {
    // Runs on every way out without a successful Commit, exceptions included, so no partial file
    // stays behind.
    if (!fDone) QFile::remove(fPath);
}

// Renaming replaces an existing target in one step. The file has to be completely written and
// closed before this is called.
void TExportTempFile::Commit() {
    if (std::rename(QFile::encodeName(fPath).constData(), QFile::encodeName(fTarget).constData()) != 0)
        throw EJvExportDBGridException(
            Tr("Can not write the file %1: %2").arg(fTarget, QString::fromLocal8Bit(std::strerror(errno))));
    // Reached after a successful rename alone; when the rename fails, the destructor still removes
    // the temporary file.
    fDone = true;
}

// ---- Word ----------------------------------------------------------------------------

namespace {

QByteArray XmlEscaped(const QString& text) {
    // Characters XML 1.0 cannot carry are written as "_xHHHH_".
    QString escaped = TJvDBGridXMLExport::EncodeValue(text);
    // Turns the encoded form of an underscore back into the plain character, which XML can carry
    // as it is.
    escaped.replace(QStringLiteral("_x005F_"), QStringLiteral("_"));
    // Double quotes are escaped too, so the result can also stand inside an attribute value, as
    // the font name does.
    escaped = escaped.toHtmlEscaped();
    return escaped.toUtf8();
}

// One run of text: tabs and line breaks become Word's own elements.
void AppendRun(QByteArray& out, const QByteArray& runProperties, const QString& text) {
    out += "<w:r>";
    out += runProperties;
    QString piece;
    // Writes the text gathered so far as one element. It must run before each tab or break so that
    // the pieces keep their order; the preserve attribute keeps blanks at the ends of a piece.
    auto flush = [&] {
        if (piece.isEmpty()) return;
        out += "<w:t xml:space=\"preserve\">";
        out += XmlEscaped(piece);
        out += "</w:t>";
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\t')) {
            flush();
            out += "<w:tab/>";
        } else if (c == QLatin1Char('\n')) {
            flush();
            out += "<w:br/>";
        } else if (c == QLatin1Char('\r')) {
            flush();
            // A carriage return with a line feed after it is one break, so the line feed is
            // skipped. A lone carriage return also gives a break.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            out += "<w:br/>";
        } else {
            piece += c;
        }
    }
    flush();
    out += "</w:r>";
}

// The first part of the package: it gives content types by file extension and names the main
// document part explicitly.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// Leads a reader from the package to its main part. The target has to match the entry name that
// SaveDocument uses for the document.
const char kRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// Closes the archive when an exception leaves SaveDocument. Its result is ignored, because the
// export has failed already.
struct TZipCloser {
    void operator()(void* zip) const { zipClose(static_cast<zipFile>(zip), nullptr); }
};

// Adds one compressed entry. The path serves the error message and is the final target, not the
// temporary name.
void ZipEntry(zipFile zip, const char* name, const QByteArray& data, const QString& path) {
    zip_fileinfo info{};
    auto fail = [&] { throw EJvExportDBGridException(Tr("Can not write the file %1").arg(path)); };
    if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK)
        fail();
    if (zipWriteInFileInZip(zip, data.constData(), static_cast<unsigned>(data.size())) != ZIP_OK) fail();
    if (zipCloseFileInZip(zip) != ZIP_OK) fail();
}

} // namespace

TJvDBGridWordExport::TJvDBGridWordExport() {
    SetCaption(Tr("Exporting to MS Word..."));
}

TJvDBGridWordExport::~TJvDBGridWordExport() = default;

bool TJvDBGridWordExport::BuildDocument() {
    const TExportFont font = Font();
    // The font properties are built once and repeated in every run of the document, the date line
    // included.
    const QByteArray face = XmlEscaped(font.Name);
    QByteArray runProperties = "<w:rPr><w:rFonts w:ascii=\"" + face + "\" w:hAnsi=\"" + face +
                               "\" w:eastAsia=\"" + face + "\" w:cs=\"" + face + "\"/>";
    if (font.Bold) runProperties += "<w:b/>";
    if (font.Italic) runProperties += "<w:i/>";
    if (font.Underline) runProperties += "<w:u w:val=\"single\"/>";
    if (font.StrikeOut) runProperties += "<w:strike/>";
    // The colour is cut to 24 bits and padded to six hex digits, so 128 gives 000080. Word counts
    // font sizes in half points: size 11 is written as 22, and a size below 1 is raised to 1
    // first.
    runProperties += "<w:color w:val=\"" +
                     QByteArray::number(font.Color & 0xFFFFFF, 16).rightJustified(6, '0') +
                     "\"/><w:sz w:val=\"" + QByteArray::number(std::max(font.Size, 1) * 2) + "\"/></w:rPr>";

    const auto& columns = Columns();
    int visible = 0;
    for (const TRecordColumn& column : columns)
        if (column.Visible) ++visible;

    fDocument =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    // The range test relies on the grid formats having consecutive values. Formats outside the
    // range get a table without borders.
    const bool bordered = fWordFormat >= wdTableFormatGrid1 && fWordFormat <= wdTableFormatGrid8;
    fDocument += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>";
    if (bordered) {
        fDocument += "<w:tblBorders>";
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
            fDocument +=
                QByteArray("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
        fDocument += "</w:tblBorders>";
    }
    fDocument += "</w:tblPr><w:tblGrid>";
    for (int i = 0; i < visible; ++i)
        fDocument += "<w:gridCol/>";
    fDocument += "</w:tblGrid>";

    // A cell must contain a paragraph even when it has no text, so the paragraph is written in any
    // case and just the run is left out.
    auto cell = [&](const QString& text) {
        fDocument += "<w:tc><w:p>";
        if (!text.isEmpty()) AppendRun(fDocument, runProperties, text);
        fDocument += "</w:p></w:tc>";
    };
    fDocument += "<w:tr>";
    for (const TRecordColumn& column : columns)
        if (column.Visible) cell(column.ColumnName);
    fDocument += "</w:tr>";

    // A value that cannot be read leaves its cell empty and the document
    // unsaved: the walk goes on so that every such value is reported.
    bool result = true;
    const bool walked = WalkRows([&] {
        fDocument += "<w:tr>";
        for (const TRecordColumn& column : columns) {
            if (!column.Visible) continue;
            QString text;
            // A visible column that is not exportable still gets its empty cell, which keeps the
            // cells of the row under their headings.
            if (column.Exportable) {
                try {
                    text = ExportValueText(CellValue(column));
                } catch (const std::exception&) {
                    result = false;
                    HandleExportError();
                }
            }
            cell(text);
        }
        fDocument += "</w:tr>";
    });
    // Returns with the table element still open; the incomplete text stays in fDocument until
    // CloseDocument or the next build replaces it.
    if (!walked || !result) return false;
    fDocument += "</w:tbl>";

    // The current time stands in when no valid document date was set.
    const QDateTime date = fDocumentDate.isValid() ? fDocumentDate : QDateTime::currentDateTime();
    fDocument += "<w:p>";
    AppendRun(fDocument, runProperties, QStringLiteral("Date ") + date.toString(fDateFormat));
    fDocument += "</w:p>";

    // Letter paper, in twentieths of a point.
    const bool landscape = Orientation() == woLandscape;
    fDocument += landscape ? "<w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"
                           : "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>";
    fDocument +=
        "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
        "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    return true;
}

void TJvDBGridWordExport::SaveDocument() {
    // Declared outside the block so that the archive is closed before this object renames or
    // removes the file.
    TExportTempFile temp(FileName());
    {
        std::unique_ptr<void, TZipCloser> zip(
            zipOpen(QFile::encodeName(temp.Path()).constData(), APPEND_STATUS_CREATE));
        if (!zip) throw EJvExportDBGridException(Tr("Can not write the file %1").arg(FileName()));
        ZipEntry(zip.get(), "[Content_Types].xml", QByteArray(kContentTypes), FileName());
        ZipEntry(zip.get(), "_rels/.rels", QByteArray(kRelationships), FileName());
        ZipEntry(zip.get(), "word/document.xml", fDocument, FileName());
        // The archive is closed by hand to see the result, since closing writes the zip directory
        // and can fail. Releasing the pointer first keeps TZipCloser from closing it a second
        // time.
        void* raw = zip.release();
        if (zipClose(static_cast<zipFile>(raw), nullptr) != ZIP_OK)
            throw EJvExportDBGridException(Tr("Can not write the file %1").arg(FileName()));
    }
    temp.Commit();
}

void TJvDBGridWordExport::CloseDocument() {
    fDocument.clear();
}

// ---- Excel ---------------------------------------------------------------------------

namespace {

// Integers up to 2^53 are exact as doubles; larger ones are written as text.
constexpr qint64 kExactInteger = qint64(1) << 53;
// The most characters a cell holds, and the rows of a sheet.
constexpr qsizetype kMaxCellText = 32767;
// Counts the heading row too, so 1048575 rows of data fit.
constexpr std::uint32_t kMaxRows = 1048576;

} // namespace

struct TJvDBGridExcelExport::TBook {
    // Members are destroyed after the destructor body has run, so the workbook is closed before
    // its file is removed.
    std::unique_ptr<TExportTempFile> temp;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    // The longest text of each column in characters, indexed like Columns(), hidden columns
    // included.
    std::vector<qsizetype> widths;
    ~TBook() {
        // Closing writes the file, which the temporary file then removes.
        if (workbook) workbook_close(workbook);
    }
};

TJvDBGridExcelExport::TJvDBGridExcelExport() {
    SetCaption(Tr("Exporting to MS Excel..."));
}

TJvDBGridExcelExport::~TJvDBGridExcelExport() = default;

QString TJvDBGridExcelExport::CellText(const QString& text) {
    // Excel reads _xHHHH_ in a cell as one encoded character. Escaping the leading underscore
    // makes it show the text itself: _x0041_ is stored as _x005F_x0041_.
    static const QRegularExpression literal(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QStringLiteral("_x"))) return text;
    QString result = text;
    result.replace(literal, QStringLiteral("_x005F_\\1"));
    return result;
}

bool TJvDBGridExcelExport::BuildDocument() {
    fBook = std::make_unique<TBook>();
    fBook->temp = std::make_unique<TExportTempFile>(FileName());
    lxw_workbook_options options{};
    // Keeps just the current row in memory and writes it out when the next one begins, so cells
    // must be written row by row from the top.
    options.constant_memory = LXW_TRUE;
    const QByteArray path = QFile::encodeName(fBook->temp->Path());
    fBook->workbook = workbook_new_opt(path.constData(), &options);
    if (!fBook->workbook) throw EJvExportDBGridException(Tr("Can not write the file %1").arg(FileName()));
    fBook->sheet = workbook_add_worksheet(fBook->workbook, nullptr);
    if (!fBook->sheet) throw EJvExportDBGridException(Tr("Can not write the file %1").arg(FileName()));
    if (Orientation() == woLandscape)
        worksheet_set_landscape(fBook->sheet);
    else
        worksheet_set_portrait(fBook->sheet);

    const auto& columns = Columns();
    fBook->widths.assign(columns.size(), 0);
    // The sheet row being written, from 0, which is the heading. The lambdas below capture it by
    // reference and so follow the walk.
    std::uint32_t row = 0;
    // Names the cell the way Excel shows it: row 4 and column 2, both counted from 0, give C5.
    auto cellError = [&](lxw_row_t at, lxw_col_t col, const QString& what) {
        return EJvExportDBGridException(QStringLiteral("%1: %2").arg(
            ExcelColumnName(static_cast<int>(col) + 1) + QString::number(at + 1), what));
    };
    auto tooLong = [&](lxw_col_t col, const QString& stored) {
        return cellError(row, col,
                         Tr("The text of %1 characters is longer than a cell holds (%2)")
                             .arg(stored.size())
                             .arg(kMaxCellText));
    };
    // A text as the cell holds it (CellText), no longer than a cell holds.
    auto writeStored = [&](lxw_col_t col, const QString& stored) {
        const lxw_error error =
            worksheet_write_string(fBook->sheet, row, col, stored.toUtf8().constData(), nullptr);
        if (error != LXW_NO_ERROR) throw cellError(row, col, QString::fromUtf8(lxw_strerror(error)));
    };
    // Used for the headings, where a text that is too long ends the build. Data cells handle that
    // case themselves so that the walk can go on.
    auto writeText = [&](lxw_col_t col, const QString& text) {
        const QString stored = CellText(text);
        if (stored.size() > kMaxCellText) throw tooLong(col, stored);
        writeStored(col, stored);
    };
    auto writeNumber = [&](lxw_col_t col, double number) {
        const lxw_error error = worksheet_write_number(fBook->sheet, row, col, number, nullptr);
        if (error != LXW_NO_ERROR) throw cellError(row, col, QString::fromUtf8(lxw_strerror(error)));
    };

    // Sheet columns count the visible columns alone, while i runs over all of them, so the two
    // numbers part after a hidden column.
    lxw_col_t col = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].Visible) continue;
        writeText(col++, columns[i].ColumnName);
        fBook->widths[i] = columns[i].ColumnName.size();
    }

    // A value that cannot be read, or a text longer than a cell holds,
    // leaves its cell empty and the workbook unsaved: the walk goes on so
    // that every such value is reported.
    bool result = true;
    const bool walked = WalkRows([&] {
        ++row;
        // Throws out of the row callback, unlike an unreadable value: no later row could be
        // written either.
        if (row >= kMaxRows)
            throw EJvExportDBGridException(
                Tr("Row %1 is past the last row of a sheet (%2)").arg(row + 1).arg(kMaxRows));
        col = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const TRecordColumn& column = columns[i];
            if (!column.Visible) continue;
            // The position is taken before any of the skips below, so a cell left empty does not
            // shift the ones after it.
            const lxw_col_t at = col++;
            if (!column.Exportable) continue;
            TValue value;
            try {
                value = CellValue(column);
            } catch (const std::exception&) {
                result = false;
                HandleExportError();
                continue;
            }
            if (value.IsNull()) continue;
            const QVariant& data = value.Data();
            const int storage = value.StorageClass();
            // The storage class decides when the value carries one; a value without one (0) is
            // judged by the type of its variant.
            const bool integer =
                storage == SQLITE_INTEGER ||
                (storage == 0 && (data.typeId() == QMetaType::Int || data.typeId() == QMetaType::LongLong));
            const bool real = storage == SQLITE_FLOAT || (storage == 0 && data.typeId() == QMetaType::Double);
            const QString text = ExportValueText(value);
            const qint64 whole = data.toLongLong();
            // A date kept as a number in the database arrives as a date-time variant and is
            // written as its text. Integers beyond 2^53, such as 9007199254740993, also become
            // text, because a double would round them.
            if (integer && data.typeId() != QMetaType::QDateTime && whole >= -kExactInteger &&
                whole <= kExactInteger)
                writeNumber(at, static_cast<double>(whole));
            else if (real && data.typeId() != QMetaType::QDateTime && std::isfinite(data.toDouble()))
                writeNumber(at, data.toDouble());
            else {
                const QString stored = CellText(text);
                // Measured after escaping, since the escaped form is what the cell stores.
                if (stored.size() > kMaxCellText) {
                    try {
                        // Thrown and caught on the spot so that HandleExportError runs inside a
                        // handler, just as it does for a value that cannot be read.
                        throw tooLong(at, stored);
                    } catch (const EJvExportDBGridException&) {
                        result = false;
                        HandleExportError();
                    }
                    continue;
                }
                writeStored(at, stored);
            }
            if (fAutoFit) fBook->widths[i] = std::max(fBook->widths[i], text.size());
        }
    });
    if (!walked || !result) return false;

    if (fAutoFit) {
        col = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].Visible) continue;
            // Allows about a tenth more than the character count plus two for the margins: 10
            // characters give 13. Excel accepts no column wider than 255. The widths are set here
            // because the longest text is known only after the walk.
            const double width = std::min<double>(255, static_cast<double>(fBook->widths[i]) * 1.1 + 2);
            worksheet_set_column(fBook->sheet, col, col, width, nullptr);
            ++col;
        }
    }
    return true;
}

void TJvDBGridExcelExport::SaveDocument() {
    lxw_workbook* workbook = fBook->workbook;
    // workbook_close frees the workbook even when it reports an error, so the pointer is cleared
    // first to keep the destructor of TBook from closing it again.
    fBook->workbook = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        throw EJvExportDBGridException(
            Tr("Can not write the file %1: %2").arg(FileName(), QString::fromUtf8(lxw_strerror(error))));
    // Closing has written the file by now. After an error above, the temporary file is removed
    // when fBook is released.
    fBook->temp->Commit();
}

void TJvDBGridExcelExport::CloseDocument() {
    // After a build that was not saved, this closes the workbook and removes its temporary file.
    // After a save just the memory is left to free.
    fBook.reset();
}
