// The test-data settings of one column: which generator fills it and with
// what, and the generator built from them on first use.
#pragma once

#include "components/bksqlite3db.h"
#include "datagen/datagenerator.h"
#include "db/attachednodes.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <random>

enum TGeneratorType { gtNone, gtConst, gtList, gtRandom, gtSequence, gtReference };

class TDataGenSettings : public IDataGenSettings {
public:
    // Draws from an engine of its own, seeded from the clock.
    TDataGenSettings();
    ~TDataGenSettings() override;

    TGeneratorDataType DataType() const { return fDataType; }
    void SetDataType(TGeneratorDataType value) { fDataType = value; }
    QVariant ConstValue() const { return fConstValue; }
    void SetConstValue(const QVariant& value) { fConstValue = value; }
    TGeneratorType GeneratorType() const { return fGeneratorType; }
    void SetGeneratorType(TGeneratorType value) { fGeneratorType = value; }
    const QVariantList& ValueList() const { return fValueList; }
    void SetValueList(const QVariantList& value) { fValueList = value; }
    int RandStrMin() const { return fRandStrMin; }
    void SetRandStrMin(int value) { fRandStrMin = value; }
    int RandStrMax() const { return fRandStrMax; }
    void SetRandStrMax(int value) { fRandStrMax = value; }
    std::int64_t RandIntMin() const { return fRandIntMin; }
    void SetRandIntMin(std::int64_t value) { fRandIntMin = value; }
    std::int64_t RandIntMax() const { return fRandIntMax; }
    void SetRandIntMax(std::int64_t value) { fRandIntMax = value; }
    std::int64_t SeqMin() const { return fSeqMin; }
    void SetSeqMin(std::int64_t value) { fSeqMin = value; }
    std::int64_t SeqMax() const { return fSeqMax; }
    void SetSeqMax(std::int64_t value) { fSeqMax = value; }
    TBkSqlite3DB* DB() const { return fDB; }
    void SetDB(TBkSqlite3DB* database) override;
    QString SQL() const { return fSQL; }
    void SetSQL(const QString& value) { fSQL = value; }
    TGeneratorDataType RandDataType() const { return fRandDataType; }
    void SetRandDataType(TGeneratorDataType value) { fRandDataType = value; }

    // The engine the generators draw from (shared, so that one engine may
    // serve every column).
    void SetEngine(std::shared_ptr<std::mt19937_64> engine) { fEngine = std::move(engine); }

    // The settings' generator, built by CreateGenerator on first read and
    // kept; raises CreateGenerator's error (and builds again next time).
    TDataGenerator& Generator();
    // Drops the kept generator, so that the next read builds one from the
    // settings as they are then.
    void ResetGenerator() { fGenerator.reset(); }
    // Raises EDataGenError for no kind, bounds in the wrong order, or a
    // reference without a database.
    std::unique_ptr<TDataGenerator> CreateGenerator();

    // The generator kind as the column tree shows it.
    QString GetDisplayText() const override;
    static QString GeneratorTypeText(TGeneratorType type);

private:
    TGeneratorDataType fDataType = dtString;
    QVariant fConstValue;
    TGeneratorType fGeneratorType = gtNone;
    QVariantList fValueList;
    int fRandStrMin = 1, fRandStrMax = 20;
    std::int64_t fRandIntMin = 0, fRandIntMax = 65535;
    std::int64_t fSeqMin = 0, fSeqMax = 2147483647;
    QPointer<TBkSqlite3DB> fDB;
    QString fSQL;
    TGeneratorDataType fRandDataType = dtString;
    std::shared_ptr<std::mt19937_64> fEngine;
    std::unique_ptr<TDataGenerator> fGenerator;
};

// A random engine seeded from the clock.
std::shared_ptr<std::mt19937_64> ClockSeededEngine();
// Makes the column nodes of the generator create TDataGenSettings.
void InstallDataGenSettingsFactory();
