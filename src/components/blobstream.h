// A stream over a BLOB or memo field of a dataset: the field's value is held
// in memory while the caller reads or writes it, and a changed content is
// written back into the field when the stream is closed or destroyed.
//
// BLOB values read as their bytes; the text of wide memo and wide string
// fields reads as UTF-16 (little-endian) bytes, of 8-bit memo and string
// fields as the connection's text bytes (UTF-8, or ANSI in ANSI mode). What is
// written through the stream is stored as a BLOB of exactly those bytes,
// whatever the field's type.
#pragma once

#include "components/dataset.h"

#include <QByteArray>
#include <QIODevice>
#include <QPointer>

class TSQLiteBlobStream : public QIODevice {
    Q_OBJECT
public:
    // Write modes need a dataset that is editing or inserting and a field
    // that may be modified; bmWrite starts empty, the others with the value.
    TSQLiteBlobStream(TField* field, TBlobStreamMode mode);
    // Writes a changed content back (errors are reported, not raised).
    ~TSQLiteBlobStream() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return fData.size(); }
    // Writes a changed content back, then closes; errors are reported with
    // HandleAppException. Use Flush to get them as exceptions.
    void close() override;
    // Writes a changed content back into the field now; raises on failure.
    void Flush();
    // Empties the stream (and marks it changed).
    void Truncate();
    bool Modified() const { return fModified; }
    const QByteArray& Data() const { return fData; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    TField* fField;
    QPointer<TSQLite3CustomDataset> fDataSet;
    QByteArray fData;
    bool fModified = false;
};
