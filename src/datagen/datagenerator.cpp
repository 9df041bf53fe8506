/*
 * Produces test data one value per call: picks from a list, random strings or integers, a wrapping
 * integer sequence, or values read from a query. Bounds are checked when a generator is built or a
 * bound is set, so NextValue can pass them straight to the standard distributions, which need a
 * lower bound not above the upper one. The generators that draw keep a bare reference to the
 * engine, so it must outlive them, and with a shared engine the results depend on the order of
 * calls.
 */
#include "datagen/datagenerator.h"

#include "db/tablequery.h"
#include "lib/gettext.h"

const QString kRandomAlphabet = QStringLiteral("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjklmnpqrstuvwxyz");

namespace {

QString BoundsMessage() {
    return Tr("Max value should be large than min value.");
}

} // namespace

// Draws without replacement from a local copy of the alphabet, which is why no character repeats.
// A draw of 0 on the full pool of 57 gives index 56, the final z, and leaves 56 characters for the
// next pass.
QString RandomStringFromAlphabet(std::mt19937_64& engine, int n) {
    QString pool = kRandomAlphabet;
    QString result;
    result.reserve(n);
    for (int i = 0; i < n && !pool.isEmpty(); ++i) {
        std::uniform_int_distribution<qsizetype> draw(0, pool.size() - 1);
        // The character at position (pool length - r), counted from 1.
        const qsizetype at = pool.size() - 1 - draw(engine);
        result += pool[at];
        pool.remove(at, 1);
    }
    return result;
}

QVariant TListGenerator::NextValue() {
    if (fList.isEmpty()) throw EDataGenError(Tr("The value list is empty."));
    // An empty list would make the upper bound -1, which the distribution does not accept, hence
    // the check before it.
    std::uniform_int_distribution<qsizetype> draw(0, fList.size() - 1);
    return fList[draw(fEngine)];
}

TRandomGenerator::TRandomGenerator(std::mt19937_64& engine, TGeneratorDataType dataType, int strMin,
                                   int strMax, std::int64_t intMin, std::int64_t intMax)
    : fEngine(engine), fDataType(dataType), fStrMin(strMin), fStrMax(strMax), fIntMin(intMin),
      fIntMax(intMax) {
    switch (dataType) {
    case dtString:
        if (strMin > strMax) throw EDataGenError(BoundsMessage());
        if (strMin < 0 || strMax > kRandomAlphabet.size())
            throw EDataGenError(
                Tr("A random string is 0 to %1 characters long.").arg(kRandomAlphabet.size()));
        break;
    case dtInteger:
        if (intMin > intMax) throw EDataGenError(BoundsMessage());
        break;
    default:
        throw EDataGenError(Tr("Random values are strings or integers."));
    }
}

QVariant TRandomGenerator::NextValue() {
    if (fDataType == dtString) {
        std::uniform_int_distribution<int> length(fStrMin, fStrMax);
        return RandomStringFromAlphabet(fEngine, length(fEngine));
    }
    std::uniform_int_distribution<std::int64_t> draw(fIntMin, fIntMax);
    return QVariant(static_cast<qint64>(draw(fEngine)));
}

TSeqGenerator::TSeqGenerator(std::int64_t seqMin, std::int64_t seqMax) {
    if (seqMin > seqMax) throw EDataGenError(BoundsMessage());
    fSeqMin = fCurrValue = seqMin;
    fSeqMax = seqMax;
}

void TSeqGenerator::SetSeqMin(std::int64_t value) {
    if (value > fSeqMax) throw EDataGenError(BoundsMessage());
    fSeqMin = fCurrValue = value;
}

void TSeqGenerator::SetSeqMax(std::int64_t value) {
    if (value < fSeqMin) throw EDataGenError(BoundsMessage());
    fSeqMax = value;
}

QVariant TSeqGenerator::NextValue() {
    // With bounds 1 and 3 the calls return 1, 2, 3, 1.
    const std::int64_t value = fCurrValue;
    // Compared before adding, so that a maximum of 2^63 - 1 wraps too.
    fCurrValue = fCurrValue >= fSeqMax ? fSeqMin : fCurrValue + 1;
    return QVariant(static_cast<qint64>(value));
}

QVariant TRefGenerator::NextValue() {
    // An unset fValues means not read yet, while an empty list means read without rows, so an
    // empty result is not queried again. If the query throws, fValues stays unset and the next
    // call runs it again.
    if (!fValues) {
        if (!fDatabase) throw EDataGenError(QStringLiteral("Assertion failure"));
        QVariantList values;
        for (QVariantList& row : RunStatement(*fDatabase, fSQL).Rows)
            values.append(row.isEmpty() ? QVariant() : row.first());
        fValues = std::move(values);
    }
    if (fValues->isEmpty()) throw EDataGenError(Tr("The reference query returned no rows."));
    std::uniform_int_distribution<qsizetype> draw(0, fValues->size() - 1);
    return (*fValues)[draw(fEngine)];
}
