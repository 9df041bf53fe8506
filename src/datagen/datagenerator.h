// The generators of test data: each hands out one value of a column per call.
// Those that draw at random take the engine they draw from, so that the
// program seeds it from the clock and tests fix the seed.
#pragma once

#include "lib/exception.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <random>

class TBkSqlite3DB;

enum TGeneratorDataType { dtString, dtInteger, dtFloat, dtDateTime };

// A generator that cannot be built or cannot produce a value.
class EDataGenError : public Exception {
public:
    using Exception::Exception;
};

// The 57 characters of random strings: no zero, no I or O of either case.
extern const QString kRandomAlphabet;
// n distinct characters of the alphabet (n at most its length).
QString RandomStringFromAlphabet(std::mt19937_64& engine, int n);

class TDataGenerator {
public:
    virtual ~TDataGenerator() = default;
    virtual QVariant NextValue() = 0;
};

class TConstGenerator : public TDataGenerator {
public:
    explicit TConstGenerator(QVariant value) : fConstValue(std::move(value)) {}
    QVariant NextValue() override { return fConstValue; }

private:
    QVariant fConstValue;
};

// Draws from a list that its owner keeps.
class TListGenerator : public TDataGenerator {
public:
    TListGenerator(const QVariantList& list, std::mt19937_64& engine) : fList(list), fEngine(engine) {}
    // Raises EDataGenError for an empty list.
    QVariant NextValue() override;

private:
    const QVariantList& fList;
    std::mt19937_64& fEngine;
};

class TRandomGenerator : public TDataGenerator {
public:
    // Raises EDataGenError when a minimum is above its maximum, a length is
    // negative or longer than the alphabet, or the kind is neither string
    // nor integer.
    TRandomGenerator(std::mt19937_64& engine, TGeneratorDataType dataType, int strMin, int strMax,
                     std::int64_t intMin, std::int64_t intMax);
    QVariant NextValue() override;

private:
    std::mt19937_64& fEngine;
    TGeneratorDataType fDataType;
    int fStrMin, fStrMax;
    std::int64_t fIntMin, fIntMax;
};

// The values from the minimum to the maximum, then again from the minimum.
class TSeqGenerator : public TDataGenerator {
public:
    // Raises EDataGenError when the minimum is above the maximum.
    TSeqGenerator(std::int64_t seqMin, std::int64_t seqMax);
    // Also resets the current value to the minimum.
    void SetSeqMin(std::int64_t value);
    void SetSeqMax(std::int64_t value);
    std::int64_t SeqMin() const { return fSeqMin; }
    std::int64_t SeqMax() const { return fSeqMax; }
    QVariant NextValue() override;

private:
    std::int64_t fSeqMin = 0, fSeqMax = 2147483647, fCurrValue = 0;
};

// The first column of a random row of a query, run once on first use.
class TRefGenerator : public TDataGenerator {
public:
    TRefGenerator(TBkSqlite3DB* database, QString sql, std::mt19937_64& engine)
        : fDatabase(database), fSQL(std::move(sql)), fEngine(engine) {}
    // Raises the query's error, and EDataGenError when it gave no rows.
    QVariant NextValue() override;

private:
    TBkSqlite3DB* fDatabase;
    QString fSQL;
    std::mt19937_64& fEngine;
    std::optional<QVariantList> fValues;
};
