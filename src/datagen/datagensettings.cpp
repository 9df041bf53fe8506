/*
 * Turns the settings of one column into a value generator, built on first use and kept until it is
 * reset. A kept generator has copies of most settings, so changes reach it only after
 * ResetGenerator; the value list and the engine are held by reference instead. For that reason the
 * generator must be reset when SetEngine replaces the engine.
 */
#include "datagen/datagensettings.h"

#include "components/bksqlite3db.h"
#include "lib/gettext.h"

#include <chrono>

std::shared_ptr<std::mt19937_64> ClockSeededEngine() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return std::make_shared<std::mt19937_64>(static_cast<std::uint64_t>(now));
}

// Has to run before column nodes are created, because each node asks for its settings once, in its
// constructor.
void InstallDataGenSettingsFactory() {
    TTableFieldNode::SetSettingsFactory([] { return std::make_unique<TDataGenSettings>(); });
}

TDataGenSettings::TDataGenSettings() : fEngine(ClockSeededEngine()) {}

TDataGenSettings::~TDataGenSettings() = default;

void TDataGenSettings::SetDB(TBkSqlite3DB* database) {
    fDB = database;
}

TDataGenerator& TDataGenSettings::Generator() {
    if (!fGenerator) fGenerator = CreateGenerator();
    return *fGenerator;
}

std::unique_ptr<TDataGenerator> TDataGenSettings::CreateGenerator() {
    switch (fGeneratorType) {
    case gtConst:
        return std::make_unique<TConstGenerator>(fConstValue);
    case gtList:
        return std::make_unique<TListGenerator>(fValueList, *fEngine);
    case gtRandom:
        return std::make_unique<TRandomGenerator>(*fEngine, fRandDataType, fRandStrMin, fRandStrMax,
                                                  fRandIntMin, fRandIntMax);
    case gtSequence:
        return std::make_unique<TSeqGenerator>(fSeqMin, fSeqMax);
    case gtReference:
        // fDB is a QPointer and turns null when the connection object is destroyed, so a reference
        // to a vanished connection ends in the error below.
        if (!fDB) break;
        return std::make_unique<TRefGenerator>(fDB, fSQL, *fEngine);
    case gtNone:
        break;
    }
    throw EDataGenError(QStringLiteral("Assertion failure"));
}

QString TDataGenSettings::GeneratorTypeText(TGeneratorType type) {
    switch (type) {
    case gtNone:
        return QString();
    case gtConst:
        return Tr("Fixed Value");
    case gtList:
        return Tr("Value From List");
    case gtRandom:
        return Tr("Random Value");
    case gtSequence:
        return Tr("Sequence Value");
    case gtReference:
        return Tr("Reference Value");
    }
    return QString();
}

QString TDataGenSettings::GetDisplayText() const {
    return GeneratorTypeText(fGeneratorType);
}
