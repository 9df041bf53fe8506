// The export writers: the rows of a data set (the rows a data grid shows, or
// a table read from the engine) as delimited text, an HTML page, an XML data
// packet, a Word document, an Excel workbook or INSERT statements.
//
// Every writer walks its source from the first row to the last, reports
// progress after each row and can be stopped from the progress handler;
// a stopped or failed export saves nothing and leaves an old file as it was
// (files are replaced through QSaveFile). Values are written locale-free:
// integers as digits, reals as the shortest text that reads back as the same
// double (with "."), texts and dates as they are stored.
#pragma once

#include "components/fields.h"
#include "lib/exception.h"
#include "lib/fieldtype.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSaveFile;

// Raised for a missing source or data set.
class EJvExportDBGridException : public Exception {
public:
    using Exception::Exception;
};
using EExportDataSetError = EJvExportDBGridException;

// What the writers read: named columns and rows of values that keep their
// storage class. The explorer hands over a table read straight from the
// engine (TTableCursor, TTableRows) or from an ODBC source; the data grid
// gives one over its view, with the view's captions, order, hidden columns,
// widths and field types.
//
// The writers read forward: Rewind, then Next until it is false, reading
// each row with CurrentValue. Data sets that hold their rows get this over
// RecordCount and Value; those that only read forward (a running query)
// override it and give a RecordCount of -1.
class IExportDataSet {
public:
    virtual ~IExportDataSet() = default;
    virtual bool Active() const = 0;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int index) const = 0;
    virtual int RecordCount() const = 0;
    virtual TValue Value(int row, int field) const = 0;

    virtual void Rewind() { fRow = -1; }
    virtual bool Next() { return ++fRow < RecordCount(); }
    virtual TValue CurrentValue(int field) const { return Value(fRow, field); }

    // The grid's view of the fields: caption, visibility, width in pixels and
    // field type. Without a grid every field shows under its name as text.
    virtual QString FieldCaption(int index) const { return FieldName(index); }
    virtual bool FieldVisible(int) const { return true; }
    virtual int FieldWidth(int) const { return 64; }
    virtual TFieldType FieldDataType(int) const { return ftWideString; }

    // The row being read, from 0.
    int CurrentRow() const { return fRow; }

protected:
    int fRow = -1;
};

// One exported column, in export order.
struct TRecordColumn {
    bool Visible = true;
    bool Exportable = true;
    QString ColumnName;
    // The source field, -1 for none.
    int Field = -1;
    TFieldType DataType = ftWideString;
    int Width = 64;
};

// The encoding of a written text file: "ANSI" is the legacy code page of
// the interface language (AnsiCodePage); UTF-8 and both UTF-16 forms are
// written with their byte-order mark.
enum TExportEncoding { encAnsi, encUtf8, encUtf16, encUtf16BE };

// Encodes texts in one TExportEncoding. A character the ANSI code page
// cannot hold is never replaced: Encodable tells where it is.
class TExportTextEncoder {
public:
    explicit TExportTextEncoder(TExportEncoding encoding = encUtf8);
    ~TExportTextEncoder();
    TExportTextEncoder(const TExportTextEncoder&) = delete;
    TExportTextEncoder& operator=(const TExportTextEncoder&) = delete;

    TExportEncoding Encoding() const { return fEncoding; }
    QByteArray Bom() const;
    // Appends the text's bytes to out. Characters that cannot be written
    // (checked with Encodable beforehand) are dropped.
    void Encode(const QString& text, QByteArray& out) const;
    // -1 when every character of text can be written, else the index of the
    // first one that cannot.
    qsizetype Unencodable(const QString& text) const;
    // The character set's name as an XML declaration gives it.
    QString CharsetName() const;

private:
    TExportEncoding fEncoding;
    struct TConverter;
    std::unique_ptr<TConverter> fConverter;
};

// A value's text in the files: empty for null, digits for integers, the
// shortest round-trip form of a real with ".", dates as ISO texts, texts as
// they are, BLOBs as upper-case hexadecimal digits.
QString ExportValueText(const TValue& value);

// The class name part of a field type: "Integer", "WideString", "DateTime".
QString ExportFieldTypeName(TFieldType type);

// True for the field types whose values the writers can put into a cell.
bool CanExportField(TFieldType type);

class TJvCustomDBGridExport {
public:
    // (min, max, position, text, in-out continue flag that starts true).
    using TExportProgressEvent =
        std::function<void(std::uint32_t min, std::uint32_t max, std::uint32_t position, const QString& text,
                           bool& continueExport)>;

    TJvCustomDBGridExport();
    virtual ~TJvCustomDBGridExport();
    TJvCustomDBGridExport(const TJvCustomDBGridExport&) = delete;
    TJvCustomDBGridExport& operator=(const TJvCustomDBGridExport&) = delete;

    IExportDataSet* DataSet() const { return fDataSet; }
    void SetDataSet(IExportDataSet* value) { fDataSet = value; }
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value) { fCaption = value; }
    QString FileName() const { return fFileName; }
    void SetFileName(const QString& value) { fFileName = value; }
    TExportEncoding Encoding() const { return fEncoding; }
    void SetEncoding(TExportEncoding value) { fEncoding = value; }
    // Off: an error inside one cell is raised again; on: kept in
    // LastExceptionMessage and reported through OnException.
    bool Silent() const { return fSilent; }
    void SetSilent(bool value) { fSilent = value; }
    QString LastExceptionMessage() const { return fLastExceptionMessage; }
    // Stored for the callers; no writer reads them.
    QString GetBooleanValues(bool value) const { return fBooleanValues[value ? 1 : 0]; }
    void SetBooleanValues(bool value, const QString& text) { fBooleanValues[value ? 1 : 0] = text; }

    TExportProgressEvent OnProgress;
    std::function<void()> OnException;
    // When set, fills Columns() in place of the writer's own gathering.
    std::function<void(TJvCustomDBGridExport& sender)> OnFilterField;

    std::vector<TRecordColumn>& Columns() { return fColumns; }
    const std::vector<TRecordColumn>& Columns() const { return fColumns; }

    // Gathers the columns, builds the document, saves it when building
    // succeeded, and always closes. False when stopped or a cell failed
    // (nothing is saved then). Raises EJvExportDBGridException "No grid
    // assigned" without a source and "Dataset or DataSource unassigned" when
    // it is not open.
    bool ExportGrid();

protected:
    virtual bool BuildDocument() = 0;
    virtual void SaveDocument() = 0;
    virtual void CloseDocument() {}

    void CheckDataSet() const;
    void CollectColumns();
    bool ReportProgress(std::uint32_t min, std::uint32_t max, std::uint32_t position);
    // Walks the rows: progress 0, then writeRecord and progress for each
    // row, then progress at the end. False when the handler stopped it.
    bool WalkRows(const std::function<void()>& writeRecord);
    // The column's value in the current row.
    TValue CellValue(const TRecordColumn& column) const;
    // To be called inside a catch block: keeps the message, raises the
    // exception again when Silent is off, else calls OnException.
    void HandleExportError();
    // Raises an error naming the row and column when the encoder cannot
    // write the text (row -1: the header).
    void CheckEncodable(const TExportTextEncoder& encoder, const QString& text, const QString& column) const;
    // Writes the bytes to FileName through QSaveFile: Commit replaces the
    // old file at once; a writer that never commits leaves it unchanged.
    QSaveFile& OutputFile();
    void CommitOutput();
    void DiscardOutput();

private:
    IExportDataSet* fDataSet = nullptr;
    QString fCaption;
    QString fFileName;
    TExportEncoding fEncoding = encUtf16;
    bool fSilent = true;
    QString fLastExceptionMessage;
    std::array<QString, 2> fBooleanValues;
    std::vector<TRecordColumn> fColumns;
    std::unique_ptr<QSaveFile> fOutput;
};

// The writers of text files: the text goes to the file in Encoding with its
// byte-order mark, in pieces while it is built.
class TJvCustomDBGridTextExport : public TJvCustomDBGridExport {
public:
    TJvCustomDBGridTextExport();
    ~TJvCustomDBGridTextExport() override;

protected:
    // Starts a new document in Encoding.
    void StartText();
    // Adds text, writing the encoded pieces to the file as it grows; every
    // character must have passed CheckEncodable.
    void AddText(const QString& text);
    // Encodes the rest (keeping the whole text when keepText) and commits the file.
    void SaveDocument() override;
    void CloseDocument() override;
    const TExportTextEncoder& Encoder() const { return *fEncoder; }
    // The whole text is kept instead of being written (clipboard, HTML text).
    void SetKeepText(bool value) { fKeepText = value; }
    const QString& Text() const { return fText; }

private:
    void Flush();
    std::unique_ptr<TExportTextEncoder> fEncoder;
    QString fText;
    QByteArray fBytes;
    bool fKeepText = false;
};

enum TExportDestination { edFile, edClipboard };
enum TExportSeparator { esTab, esSemiColon, esComma, esSpace, esPipe };
enum TExportRange { erAll, erCurrent };

// The separator text of each TExportSeparator.
QString ExportSeparatorText(TExportSeparator separator);

// Receives the text of a CSV export to the clipboard; the windows
// implement it.
class IExportClipboard {
public:
    virtual ~IExportClipboard() = default;
    virtual void SetText(const QString& text) = 0;
};

class TJvDBGridCSVExport : public TJvCustomDBGridTextExport {
public:
    TJvDBGridCSVExport();

    TExportDestination Destination() const { return fDestination; }
    void SetDestination(TExportDestination value);
    TExportSeparator ExportSeparator() const { return fExportSeparator; }
    void SetExportSeparator(TExportSeparator value) { fExportSeparator = value; }
    bool ShowColumnName() const { return fShowColumnName; }
    void SetShowColumnName(bool value) { fShowColumnName = value; }
    bool QuoteEveryTime() const { return fQuoteEveryTime; }
    void SetQuoteEveryTime(bool value) { fQuoteEveryTime = value; }
    TExportRange ExportRange() const { return fExportRange; }
    void SetExportRange(TExportRange value) { fExportRange = value; }
    IExportClipboard* Clipboard() const { return fClipboard; }
    void SetClipboard(IExportClipboard* value) { fClipboard = value; }

    // A field as it is written: in double quotes, inner ones doubled, when
    // quoteAlways or the text holds the separator, a double quote, CR or LF.
    static QString QuoteField(const QString& text, const QString& separator, bool quoteAlways);

protected:
    bool BuildDocument() override;
    void SaveDocument() override;

private:
    TExportDestination fDestination = edFile;
    TExportSeparator fExportSeparator = esTab;
    bool fShowColumnName = true;
    bool fQuoteEveryTime = true;
    TExportRange fExportRange = erAll;
    IExportClipboard* fClipboard = nullptr;
};

// The font of the grid's cells, as plain values.
struct TExportFont {
    QString Name = QStringLiteral("Tahoma");
    int Size = 8;
    // Red, green and blue in 0xRRGGBB.
    std::uint32_t Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

class TJvDBGridHTMLExport : public TJvCustomDBGridTextExport {
public:
    TJvDBGridHTMLExport();

    QString DocTitle() const { return fDocTitle; }
    void SetDocTitle(const QString& value) { fDocTitle = value; }
    QStringList Header() const { return fHeader; }
    void SetHeader(const QStringList& value) { fHeader = value; }
    QStringList Footer() const { return fFooter; }
    void SetFooter(const QStringList& value) { fFooter = value; }
    bool IncludeColumnHeader() const { return fIncludeColumnHeader; }
    void SetIncludeColumnHeader(bool value) { fIncludeColumnHeader = value; }
    TExportFont Font() const { return fFont; }
    void SetFont(const TExportFont& value) { fFont = value; }

    // Builds the page and returns its text (empty when stopped); nothing is saved.
    QString GenerateHTMLText();

    // "<font face=.. color=.. size=..>" around the text in the font's styles.
    static QString FontTag(const TExportFont& font, const QString& text);
    // The HTML font size (1 to 7) of a point size.
    static int HtmlFontSize(int points);
    // "FONT-WEIGHT: bold; " and the other style rules of the font.
    static QString CssStyle(const TExportFont& font);

protected:
    bool BuildDocument() override;

private:
    QString fDocTitle;
    QStringList fHeader;
    QStringList fFooter;
    bool fIncludeColumnHeader = true;
    TExportFont fFont;
};

class TJvDBGridXMLExport : public TJvCustomDBGridTextExport {
public:
    TJvDBGridXMLExport();

    // A name XML accepts: every character that cannot stand in a name at
    // its place, and the "_" of a literal "_xHHHH_", as "_xHHHH_".
    static QString EncodeName(const QString& name);
    // An attribute value XML 1.0 can carry: characters it cannot hold, and
    // the "_" of a literal "_xHHHH_", as "_xHHHH_".
    static QString EncodeValue(const QString& value);

protected:
    bool BuildDocument() override;
};
