// The type mapper: which field type a declared column type becomes, which
// declared type a field type is written as, how texts cross the engine
// boundary and how dates and times are written to and read from the engine.
#pragma once

#include "components/datetimeformat.h"
#include "lib/fieldtype.h"
#include "lib/mapitems.h"

#include <QObject>
#include <QString>

#include <memory>

class TBkSqliteMapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(TMapCollection* Mappings READ Mappings WRITE SetMappings)
    Q_PROPERTY(QString DateTimeFormat READ DateTimeFormat WRITE SetDateTimeFormat)
    Q_PROPERTY(QString TimeFormat READ TimeFormat WRITE SetTimeFormat)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(MapperTypes::TEncodingMap Encoding READ Encoding WRITE SetEncoding)
    Q_PROPERTY(MapperTypes::TOutputDateFormat OutputDateTimeFormat READ OutputDateTimeFormat WRITE
                   SetOutputDateTimeFormat)
    Q_PROPERTY(
        MapperTypes::TSQLiteDateFormat SQLiteDateFormat READ SQLiteDateFormat WRITE SetSQLiteDateFormat)
    Q_PROPERTY(
        MapperTypes::TOutputDateFormat OutputDateFormat READ OutputDateFormat WRITE SetOutputDateFormat)
    Q_PROPERTY(
        MapperTypes::TOutputDateFormat OutputTimeFormat READ OutputTimeFormat WRITE SetOutputTimeFormat)
public:
    // No mappings, empty patterns and format settings, Unicode texts, standard
    // dates and the first engine shape for all three outputs.
    explicit TBkSqliteMapper(QObject* owner = nullptr);
    ~TBkSqliteMapper() override;

    TMapCollection* Mappings() const { return fMappings.get(); }
    // Copies the items of the given collection.
    void SetMappings(TMapCollection* value);

    // ftWideString for Unicode texts, ftString for ANSI texts.
    TFieldType GetDefaultFieldType() const;
    // The field type of the first enabled mapping whose type name equals the
    // given one without regard to case (under ANSI texts, wide string and memo
    // types become their 8-bit forms); the default field type when none does.
    TFieldType GetFieldTypeByDataType(const QString& dataType) const;
    // The type name of the first enabled mapping of the field type (an
    // auto-increment field looks for the integer mapping); "varchar" when none.
    QString GetDataTypeByFieldType(TFieldType fieldType) const;

    const TFormatSettings& FormatSettings() const { return fSettings; }
    void SetFormatSettings(const TFormatSettings& settings) { fSettings = settings; }

    QString DateTimeFormat() const { return fDateTimeFormat; }
    void SetDateTimeFormat(const QString& value) { fDateTimeFormat = value; }
    QString TimeFormat() const { return fTimeFormat; }
    void SetTimeFormat(const QString& value) { fTimeFormat = value; }
    QString DateFormat() const { return fDateFormat; }
    void SetDateFormat(const QString& value) { fDateFormat = value; }
    TEncodingMap Encoding() const { return fEncoding; }
    void SetEncoding(TEncodingMap value) { fEncoding = value; }
    TOutputDateFormat OutputDateTimeFormat() const { return fDateOutputFormat; }
    void SetOutputDateTimeFormat(TOutputDateFormat value) { fDateOutputFormat = value; }
    TSQLiteDateFormat SQLiteDateFormat() const { return fSQLiteDateFormat; }
    void SetSQLiteDateFormat(TSQLiteDateFormat value) { fSQLiteDateFormat = value; }
    TOutputDateFormat OutputDateFormat() const { return fOutputDateFormat; }
    void SetOutputDateFormat(TOutputDateFormat value) { fOutputDateFormat = value; }
    TOutputDateFormat OutputTimeFormat() const { return fOutputTimeFormat; }
    void SetOutputTimeFormat(TOutputDateFormat value) { fOutputTimeFormat = value; }

private:
    std::unique_ptr<TMapCollection> fMappings;
    QString fDateTimeFormat;
    TFormatSettings fSettings;
    QString fTimeFormat;
    QString fDateFormat;
    TEncodingMap fEncoding = emUnicode;
    TOutputDateFormat fDateOutputFormat = dof1;
    TSQLiteDateFormat fSQLiteDateFormat = sdfStandard;
    TOutputDateFormat fOutputDateFormat = dof1;
    TOutputDateFormat fOutputTimeFormat = dof1;
};
