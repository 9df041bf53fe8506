// Merges named datasets and variables into an RTF template.
//
// The template is plain RTF with placeholders written as ordinary text:
//   <<#name>> ... <</name>>   a band: its text is repeated for every row of
//                             the dataset "name"; bands nest
//   <<name.Field>>            the field of the dataset's current row
//   <<Variable>>              a variable
// A dataset that names a master is a detail: inside a band of its master it
// gives only the rows whose detail field equals the master row's master
// field. A field outside any band of its dataset reads the first row (empty
// when there is none). Every value is written as RTF text, so nothing a value
// holds can start a group or a control word.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct TRtfDataset {
    QString Name;
    QStringList Fields;
    QList<QStringList> Rows;
    // Empty for a dataset that stands alone.
    QString Master;
    QString MasterField;
    QString DetailField;
};

struct TRtfMergeData {
    QList<TRtfDataset> Datasets;
    QMap<QString, QString> Variables;
};

// The value as RTF text: "\", "{" and "}" escaped, a tab as \tab, a line
// break (CR LF, LF or CR) as \line, other control characters as \'hh, and
// every character beyond ASCII as \uN? (N a signed 16-bit number; two of
// them, a surrogate pair, for a character beyond the Basic Multilingual
// Plane).
QByteArray RtfEscape(const QString& value);

// The merged document. Raises Exception for a template whose bands do not
// match, and for a dataset, field or variable that the data does not have.
QByteArray RtfMerge(const QByteArray& rtfTemplate, const TRtfMergeData& data);
