// A reader of delimited text files: the whole file is decoded and split into
// records at once, so that a bad file is refused before anything is imported.
// The values are kept as UTF-8, the engine's own text, so that they can be
// bound without another conversion.
//
// A record ends after an LF, with or without a CR before it; a lone CR stays
// inside its field. A field that starts with a double quote runs to the next
// lone double quote, "" inside it standing for one, and may hold separators
// and line breaks. Every record has as many fields as the first one (the
// header row) or, without a header, as the field names given.
#pragma once

#include "lib/exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

enum class TCsvEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// A file that cannot be read: the message starts with "line N:".
class ECsvError : public Exception {
public:
    ECsvError(int line, const QString& reason);
    int Line() const { return fLine; }

private:
    int fLine;
};

class TCsvReader {
public:
    QChar Separator = u',';
    TCsvEncoding Encoding = TCsvEncoding::Utf8;
    // The legacy code page of "ANSI" files: 1252, 936 or 932.
    int AnsiCodePage = 1252;
    // The first record names the fields.
    bool HasHeader = true;
    // Without a header row, the names of the fields (and so their number).
    QStringList DefinedNames;

    // Reads the whole file; raises ECsvError for a bad file, Exception when
    // it cannot be opened.
    void ReadFile(const QString& path);
    // Decodes the bytes (a byte-order mark decides the encoding) and parses them.
    void ReadBytes(QByteArray bytes);
    // Parses decoded text.
    void ReadText(const QString& text);

    // The text of the bytes: a byte-order mark at the start is honoured over
    // the encoding and dropped. Raises ECsvError at the line of the first
    // byte that the encoding cannot read (and for an odd UTF-16 length).
    static QString Decode(const QByteArray& bytes, TCsvEncoding encoding, int ansiCodePage);
    // The encoding the file is written in as far as its bytes tell: the one
    // of its byte-order mark; else UTF-8 when the whole file is valid UTF-8
    // with at least one character beyond ASCII; else ANSI. Raises Exception
    // when the file cannot be read.
    static TCsvEncoding EncodingOfFile(const QString& path);

    const QStringList& FieldNames() const { return fNames; }
    int FieldCount() const { return static_cast<int>(fNames.size()); }
    qsizetype RecordCount() const { return static_cast<qsizetype>(fLines.size()) - fFirst; }
    QString Value(qsizetype record, int field) const { return QString::fromUtf8(Utf8Value(record, field)); }
    // The value as UTF-8; valid until the next read.
    QByteArrayView Utf8Value(qsizetype record, int field) const;
    // The line of the file on which the record starts, counted from 1.
    int Line(qsizetype record) const { return fLines[record + fFirst]; }

private:
    void Clear();
    void EndRecord(qsizetype fieldsBefore, int line);
    // Splits valid UTF-8 text from offset start on, in place: the values end up
    // one after the other at the start of the array, which becomes fText.
    void Parse(QByteArray text, qsizetype start);

    QStringList fNames;
    QByteArray fText;             // every field's value as UTF-8, one after the other
    std::vector<qsizetype> fEnds; // where each field's value ends in fText
    std::vector<int> fLines;      // the first line of each record, header included
    qsizetype fFirst = 0;         // 1 when the first record is the header
    int fFieldCount = -1;
};
