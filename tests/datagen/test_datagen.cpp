// The test-data generators on a fixed seed: sequences with their wrap, random
// strings and integers within their bounds, lists, queries, the settings that
// build them, and the settings that cannot give a value.
#include "components/bksqlite3db.h"
#include "datagen/datagensettings.h"

#include "support/testsupport.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Draws values from the test-data generators and compares them with exact sequences, bounds or
// sets of expected values. The random draws start from an engine with a fixed seed, and each call
// here makes a fresh one, so tests do not depend on each other's draws. Tests that build a
// generator directly pass the engine by reference and hold the shared pointer meanwhile;
// TDataGenSettings takes the pointer itself and builds the generator on request. Reference
// generators read from a small database that the shell makes for the DataGenDb fixture.
std::shared_ptr<std::mt19937_64> FixedEngine() {
    return std::make_shared<std::mt19937_64>(20261217);
}

// Returns the values in the order drawn. The generator is taken by reference and keeps its
// position, so a later call goes on from there: after four draws from 1 to 3 the next value is 2.
QVariantList Draw(TDataGenerator& generator, int n) {
    QVariantList values;
    for (int i = 0; i < n; ++i)
        values << generator.NextValue();
    return values;
}

TEST(DataGenerator, SequenceRunsToItsMaximumAndStartsAgain) {
    TSeqGenerator seq(1, 3);
    // Seven draws cover two full rounds and the first step of a third, so the wrap is seen twice.
    EXPECT_EQ(Draw(seq, 7), QVariantList({1LL, 2LL, 3LL, 1LL, 2LL, 3LL, 1LL}));
    TSeqGenerator single(7, 7);
    EXPECT_EQ(Draw(single, 3), QVariantList({7LL, 7LL, 7LL}));
    // The largest maximum wraps without overflow.
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    // The range ends at the largest 64-bit value. Adding 1 to it before comparing would be signed
    // overflow, so the wrap has to be decided before the step.
    TSeqGenerator high(top - 1, top);
    EXPECT_EQ(Draw(high, 4), QVariantList({qint64(top - 1), qint64(top), qint64(top - 1), qint64(top)}));
    TSeqGenerator low(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1);
    EXPECT_EQ(low.NextValue().toLongLong(), std::numeric_limits<std::int64_t>::min());
}

TEST(DataGenerator, SequenceBoundsInTheWrongOrderAreRefused) {
    EXPECT_THROW(TSeqGenerator(5, 4), EDataGenError);
    TSeqGenerator seq(0, 10);
    // The range is 0 to 10: a minimum of 11 and a maximum of -1 would each turn it round. The
    // sequence is still usable after both refusals.
    EXPECT_THROW(seq.SetSeqMin(11), EDataGenError);
    EXPECT_THROW(seq.SetSeqMax(-1), EDataGenError);
    // Takes one value first, so the 4 read below shows a restart at the new minimum and not the
    // next number, 1.
    seq.NextValue();
    seq.SetSeqMin(4); // also restarts the sequence
    EXPECT_EQ(seq.NextValue().toLongLong(), 4);
    try {
        TSeqGenerator(2, 1);
    } catch (const EDataGenError& e) {
        EXPECT_EQ(e.Message(), "Max value should be large than min value.");
    }
}

TEST(DataGenerator, RandomStringsAreDistinctCharactersOfTheAlphabet) {
    auto engine = FixedEngine();
    // The first pair of numbers bounds the length and the second pair bounds integers, so 5, 5
    // fixes the length and the zeros play no part for strings.
    TRandomGenerator five(*engine, dtString, 5, 5, 0, 0);
    for (int i = 0; i < 200; ++i) {
        const QString text = five.NextValue().toString();
        ASSERT_EQ(text.size(), 5);
        QSet<QChar> seen;
        for (QChar c : text) {
            EXPECT_TRUE(kRandomAlphabet.contains(c)) << text.toStdString();
            seen.insert(c);
        }
        // A set drops repeats, so five entries for five characters mean that none occurs twice.
        EXPECT_EQ(seen.size(), 5) << text.toStdString();
    }
    // With 57 characters and no repeats the text must use the whole alphabet. Sorting both sides
    // removes the random order before they are compared.
    TRandomGenerator whole(*engine, dtString, 57, 57, 0, 0);
    QString all = whole.NextValue().toString();
    std::sort(all.begin(), all.end());
    QString alphabet = kRandomAlphabet;
    std::sort(alphabet.begin(), alphabet.end());
    EXPECT_EQ(all, alphabet);
    TRandomGenerator ranged(*engine, dtString, 1, 20, 0, 0);
    QSet<qsizetype> lengths;
    // 2000 draws over 20 possible lengths give about 100 for each, enough to expect every length
    // from 1 to 20, both ends included.
    for (int i = 0; i < 2000; ++i)
        lengths.insert(ranged.NextValue().toString().size());
    EXPECT_EQ(lengths.size(), 20);
    EXPECT_TRUE(lengths.contains(1) && lengths.contains(20));
    EXPECT_EQ(RandomStringFromAlphabet(*engine, 0), QString());
}

TEST(DataGenerator, RandomIntegersStayWithinSixtyFourBitBounds) {
    auto engine = FixedEngine();
    TRandomGenerator seven(*engine, dtInteger, 1, 20, 7, 7);
    EXPECT_EQ(Draw(seven, 5), QVariantList({7LL, 7LL, 7LL, 7LL, 7LL}));
    // Both bounds lie above 4,294,967,295, so a draw cut to 32 bits would fall outside them.
    const std::int64_t low = 5'000'000'000LL, high = 5'000'000'003LL;
    TRandomGenerator wide(*engine, dtInteger, 1, 20, low, high);
    QSet<qint64> seen;
    for (int i = 0; i < 200; ++i) {
        const qint64 v = wide.NextValue().toLongLong();
        EXPECT_GE(v, low);
        EXPECT_LE(v, high);
        seen.insert(v);
    }
    // The bounds are inclusive: 5,000,000,000 to 5,000,000,003 holds four values, and 200 draws
    // are ample to meet them.
    EXPECT_EQ(seen.size(), 4);
    // This range has 2^64 values, a count that does not fit in 64 bits. No result could be out of
    // bounds, so only the type is checked.
    TRandomGenerator full(*engine, dtInteger, 1, 20, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(full.NextValue().typeId(), QMetaType::LongLong);
}

TEST(DataGenerator, RandomSettingsThatCannotGiveAValueAreRefused) {
    auto engine = FixedEngine();
    EXPECT_THROW(TRandomGenerator(*engine, dtInteger, 1, 20, 8, 7), EDataGenError);
    EXPECT_THROW(TRandomGenerator(*engine, dtString, 6, 5, 0, 0), EDataGenError);
    // One more than the 57 characters of the alphabet, which cannot be met without repeating one.
    EXPECT_THROW(TRandomGenerator(*engine, dtString, 1, 58, 0, 0), EDataGenError);
    EXPECT_THROW(TRandomGenerator(*engine, dtString, -1, 5, 0, 0), EDataGenError);
    // The lengths are valid here; it is the kind that is refused, as random values exist for
    // strings and integers only.
    EXPECT_THROW(TRandomGenerator(*engine, dtFloat, 1, 5, 0, 0), EDataGenError);
}

TEST(DataGenerator, ListDrawsItsValuesAndAnEmptyListIsAnError) {
    auto engine = FixedEngine();
    const QVariantList one{QStringLiteral("only")};
    TListGenerator single(one, *engine);
    EXPECT_EQ(Draw(single, 4), QVariantList(4, QStringLiteral("only")));
    const QVariantList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    TListGenerator list(three, *engine);
    QSet<QString> seen;
    for (const QVariant& v : Draw(list, 100))
        seen.insert(v.toString());
    EXPECT_EQ(seen, QSet<QString>({"a", "b", "c"}));
    const QVariantList none;
    // An empty list is accepted when the generator is made; the error comes with the draw.
    TListGenerator empty(none, *engine);
    EXPECT_THROW(empty.NextValue(), EDataGenError);
    EXPECT_THROW(empty.NextValue(), EDataGenError); // every row again
}

TEST(DataGenerator, SameSeedSameValues) {
    // Two engines with the same seed, one for each generator. With a shared engine the second
    // would continue where the first stopped and the values would differ.
    auto first = FixedEngine(), second = FixedEngine();
    TRandomGenerator a(*first, dtString, 1, 57, 0, 0), b(*second, dtString, 1, 57, 0, 0);
    EXPECT_EQ(Draw(a, 20), Draw(b, 20));
}

class DataGenDb : public ::testing::Test {
protected:
    void SetUp() override {
        fPath = fDir.filePath("gen.db");
        ASSERT_TRUE(testsupport::RunShellOk(
            fPath,
            "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO k VALUES (10,'x'),(20,'y');"));
        fDb.SetDatabase(fPath);
        fDb.SetConnected(true);
    }
    QTemporaryDir fDir;
    QString fPath;
    // Declared after the folder, so the connection is destroyed before the folder and its file are
    // removed.
    TBkSqlite3DB fDb;
};

TEST_F(DataGenDb, ReferenceDrawsTheFirstColumnOfTheQuery) {
    auto engine = FixedEngine();
    // The query also returns names, but the values seen are just 10 and 20, so the second column
    // is ignored.
    TRefGenerator ref(&fDb, "SELECT id, name FROM k", *engine);
    QSet<qint64> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(ref.NextValue().toLongLong());
    EXPECT_EQ(seen, QSet<qint64>({10, 20}));
    TRefGenerator empty(&fDb, "SELECT id FROM k WHERE 0", *engine);
    EXPECT_THROW(empty.NextValue(), EDataGenError);
    // A query that cannot run does not stop the construction either. The draw fails, and the check
    // asks for Exception instead of EDataGenError.
    TRefGenerator broken(&fDb, "SELECT nothing FROM k", *engine);
    EXPECT_THROW(broken.NextValue(), Exception);
}

TEST_F(DataGenDb, SettingsBuildTheirGeneratorOnceAndKeepIt) {
    TDataGenSettings settings;
    settings.SetEngine(FixedEngine());
    EXPECT_EQ(settings.GetDisplayText(), QString());
    EXPECT_THROW(settings.Generator(), EDataGenError); // no kind
    settings.SetGeneratorType(gtSequence);
    settings.SetSeqMin(1);
    settings.SetSeqMax(3);
    EXPECT_EQ(settings.GetDisplayText(), "Sequence Value");
    EXPECT_EQ(Draw(settings.Generator(), 4), QVariantList({1LL, 2LL, 3LL, 1LL}));
    EXPECT_EQ(settings.Generator().NextValue().toLongLong(), 2); // the same sequence goes on
    settings.SetSeqMin(9);
    // Drops the generator already built, so the next read builds one from the new minimum and
    // meets the wrong order of 9 and 3.
    settings.ResetGenerator();
    EXPECT_THROW(settings.Generator(), EDataGenError); // 9 above 3, on every read
    EXPECT_THROW(settings.Generator(), EDataGenError);

    TDataGenSettings list;
    list.SetGeneratorType(gtList);
    EXPECT_THROW(list.Generator().NextValue(), EDataGenError);
    // No ResetGenerator call is needed here: the next draw finds the new value although a
    // generator was already built from the empty list.
    list.SetValueList({QStringLiteral("v")});
    EXPECT_EQ(list.Generator().NextValue().toString(), "v"); // the list is the settings' own

    TDataGenSettings fixed;
    fixed.SetGeneratorType(gtConst);
    fixed.SetConstValue(QVariant(2.5));
    EXPECT_EQ(fixed.Generator().NextValue(), QVariant(2.5));

    TDataGenSettings ref;
    ref.SetGeneratorType(gtReference);
    ref.SetSQL("SELECT name FROM k");
    EXPECT_THROW(ref.Generator(), EDataGenError); // no database
    ref.SetDB(&fDb);
    EXPECT_TRUE(QStringList({"x", "y"}).contains(ref.Generator().NextValue().toString()));

    // Indexed by the enumerator's value in the loop below, so the texts must stay in the order of
    // the enumeration, with the empty one for gtNone.
    const QStringList texts{
        "", "Fixed Value", "Value From List", "Random Value", "Sequence Value", "Reference Value"};
    for (int t = gtNone; t <= gtReference; ++t)
        EXPECT_EQ(TDataGenSettings::GeneratorTypeText(TGeneratorType(t)), texts[t]);
}

TEST(DataGenSettings, ColumnNodesGetTheGeneratorsSettings) {
    InstallDataGenSettingsFactory();
    TTableFieldNode node;
    EXPECT_NE(dynamic_cast<TDataGenSettings*>(node.GenSettings()), nullptr);
    // The factory is static and outlives this test, so it is taken out again to keep later tests
    // in the same process unaffected.
    TTableFieldNode::SetSettingsFactory(nullptr);
}

} // namespace
