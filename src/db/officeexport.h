// The Word and Excel writers: a .docx document with one table of the rows
// (written here and zipped with minizip) and an .xlsx workbook with the rows
// on its sheet (libxlsxwriter in constant-memory mode, so a large export
// holds one row at a time). Both write to a temporary file beside the target
// and replace the target only once the file is complete.
#pragma once

#include "db/gridexport.h"

#include <QDateTime>

#include <memory>

enum TWordOrientation { woPortrait, woLandscape };
// Kept for the callers' settings: no server is started, so none is closed.
enum TOleServerClose { scNever, scNewInstance, scAlways };

// Word's table formats "wdTableFormatGrid1" to "wdTableFormatGrid8".
using TJvWordGridFormat = int;
constexpr TJvWordGridFormat wdTableFormatGrid1 = 16;
constexpr TJvWordGridFormat wdTableFormatGrid8 = 23;

// "A".."Z", then "AA", "AB", ... for columns counted from 1.
QString ExcelColumnName(int column);

// A file written under a temporary name beside the target, moved over the
// target by Commit; removed when dropped.
class TExportTempFile {
public:
    explicit TExportTempFile(const QString& target);
    ~TExportTempFile();
    TExportTempFile(const TExportTempFile&) = delete;
    TExportTempFile& operator=(const TExportTempFile&) = delete;
    const QString& Path() const { return fPath; }
    void Commit();

private:
    QString fTarget;
    QString fPath;
    bool fDone = false;
};

class TJvCustomDBGridOleExport : public TJvCustomDBGridExport {
public:
    bool Visible() const { return fVisible; }
    void SetVisible(bool value) { fVisible = value; }
    TWordOrientation Orientation() const { return fOrientation; }
    void SetOrientation(TWordOrientation value) { fOrientation = value; }
    TOleServerClose Close() const { return fClose; }
    void SetClose(TOleServerClose value) { fClose = value; }
    // The grid's cell font: the document's font.
    TExportFont Font() const { return fFont; }
    void SetFont(const TExportFont& value) { fFont = value; }

private:
    bool fVisible = false;
    TWordOrientation fOrientation = woPortrait;
    TOleServerClose fClose = scNewInstance;
    TExportFont fFont;
};

class TJvDBGridWordExport : public TJvCustomDBGridOleExport {
public:
    TJvDBGridWordExport();
    ~TJvDBGridWordExport() override;

    // 16 to 23 draw the table's grid lines; other values draw none.
    TJvWordGridFormat WordFormat() const { return fWordFormat; }
    void SetWordFormat(TJvWordGridFormat value) { fWordFormat = value; }
    // The time on the date line; the current time when not set.
    QDateTime DocumentDate() const { return fDocumentDate; }
    void SetDocumentDate(const QDateTime& value) { fDocumentDate = value; }
    // The pattern of the date line (Qt's date format syntax).
    QString DateFormat() const { return fDateFormat; }
    void SetDateFormat(const QString& value) { fDateFormat = value; }

    // The document part (word/document.xml) of the last build.
    const QByteArray& DocumentXml() const { return fDocument; }

protected:
    bool BuildDocument() override;
    void SaveDocument() override;
    void CloseDocument() override;

private:
    TJvWordGridFormat fWordFormat = 18;
    QDateTime fDocumentDate;
    QString fDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QByteArray fDocument;
};

class TJvDBGridExcelExport : public TJvCustomDBGridOleExport {
public:
    TJvDBGridExcelExport();
    ~TJvDBGridExcelExport() override;

    // Widens each column to its longest text after the last row.
    bool AutoFit() const { return fAutoFit; }
    void SetAutoFit(bool value) { fAutoFit = value; }

    // A text as a cell holds it: a literal "_xHHHH_" becomes "_x005F_xHHHH_",
    // which Excel reads back as the literal.
    static QString CellText(const QString& text);

protected:
    bool BuildDocument() override;
    void SaveDocument() override;
    void CloseDocument() override;

private:
    struct TBook;
    bool fAutoFit = false;
    std::unique_ptr<TBook> fBook;
};
