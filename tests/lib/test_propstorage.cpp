// The value rules of the property store, on small classes made for the test.

#include "lib/collection.h"
#include "lib/propstorage.h"

#include <QObject>
#include <gtest/gtest.h>

#include <climits>

namespace SampleTypes {
// Gives the namespace a meta-object. Q_ENUM_NS and Q_FLAG_NS register the enumerations in it, so
// that their value names can be looked up at run time.
Q_NAMESPACE
enum Shade { shLight, shDark, shGrey };
Q_ENUM_NS(Shade)
enum Mark { mkOne = 1, mkTwo = 2, mkFour = 4 };
// Marks holds a combination of Mark values in one integer. Each value is its own bit, so mkOne
// with mkFour is 5 and can be split into the two names again.
Q_DECLARE_FLAGS(Marks, Mark)
Q_FLAG_NS(Marks)
} // namespace SampleTypes
// Makes mkOne | mkFour a Marks value instead of a plain int, which the initialiser of marking in
// Sample needs.
Q_DECLARE_OPERATORS_FOR_FLAGS(SampleTypes::Marks)

namespace {

using namespace SampleTypes;

// Number has no declared default, so the writer puts out a 0 as an element, while an item read
// without a Number gets INT_MIN and not the initialiser 0.
class Item : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(int Number MEMBER number)
public:
    QString name;
    int number = 0;
};

// A concrete class is needed here, because moc does not accept Q_OBJECT in a class template. The
// List property of Sample can then name ItemList as its type.
class ItemList : public TOwnedCollection<Item> {
    Q_OBJECT
};

// The initialiser of level equals the declared default "3", so a fresh Inner has nothing to store
// and its owner writes no Nested element.
class Inner : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Default:Level", "3")
    Q_PROPERTY(int Level MEMBER level)
public:
    int level = 3;
};

// One property of every kind the store knows.
class Sample : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Default:WithDefault", "7")
    Q_CLASSINFO("Default:Flag", "1")
    Q_CLASSINFO("Default:Shading", "shDark")
    Q_PROPERTY(int Plain MEMBER plain)
    Q_PROPERTY(int WithDefault MEMBER withDefault)
    Q_PROPERTY(short Small MEMBER small)
    Q_PROPERTY(ushort Word MEMBER word)
    Q_PROPERTY(uchar Byte MEMBER byte)
    Q_PROPERTY(bool Flag MEMBER flag)
    Q_PROPERTY(bool Other MEMBER other)
    Q_PROPERTY(SampleTypes::Shade Shading MEMBER shading)
    Q_PROPERTY(SampleTypes::Shade FirstShade MEMBER firstShade)
    Q_PROPERTY(SampleTypes::Marks Marking MEMBER marking)
    Q_PROPERTY(QChar Letter MEMBER letter)
    Q_PROPERTY(QString Text MEMBER text)
    Q_PROPERTY(int Hidden MEMBER hidden STORED false)
    Q_PROPERTY(Inner* Nested READ Nested)
    Q_PROPERTY(ItemList* List READ List)
    Q_PROPERTY(TStringList* Lines READ Lines)
public:
    int plain = 1;
    // Equal to the declared default, so a fresh Sample leaves it out. Keep the two in step, since
    // the expected document of the first test depends on it.
    int withDefault = 7;
    short small = -2;
    ushort word = 65535;
    uchar byte = 200;
    bool flag = true;
    // Without a declared default even false is written, as <Other>0</Other>. Flag, whose value
    // matches its declared "1", is left out.
    bool other = false;
    Shade shading = shDark;
    // Deliberately not the first enumerator: a missing FirstShade reads as shLight, and only a
    // different starting value shows that the reader has set it.
    Shade firstShade = shGrey;
    Marks marking = mkOne | mkFour;
    QChar letter = u'x';
    QString text = "t";
    // STORED false keeps this property out of both directions: it is neither written nor changed
    // by reading.
    int hidden = 9;
    Inner inner;
    ItemList items;
    TStringList lines;
    // The three object properties have no WRITE function. The getters hand out a writable pointer
    // to a member, so the contents are changed in place, and Sample stays the owner.
    Inner* Nested() const { return const_cast<Inner*>(&inner); }
    ItemList* List() const { return const_cast<ItemList*>(&items); }
    TStringList* Lines() const { return const_cast<TStringList*>(&lines); }
};

// Writes the object and checks the start of the bytes. The return value lacks only the three bytes
// of the UTF-8 byte order mark, so it still begins with the data element and can be compared as
// plain text.
QByteArray Body(const QObject& object) {
    QByteArray bytes = WritePropsDocument(object);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<data PropFormat=\"node\">\r\n"));
    return bytes.mid(3);
}

// Wraps the given elements in a minimal document without byte order mark or line breaks.
// Document("") gives an empty Sample element, in which every property is missing.
QByteArray Document(const QByteArray& sampleBody, const QByteArray& format = "node") {
    return "<data PropFormat=\"" + format + "\"><Sample>" + sampleBody + "</Sample></data>";
}

} // namespace

// Compares the whole document, so order, indentation and line ends count too. WithDefault, Flag,
// Shading and Nested are absent because each stands at its default, and Hidden because it is not
// stored.
TEST(PropStorage, WritesEachKindInDeclaredOrderLeavingOutDefaults) {
    Sample s;
    s.items.Add()->name = "a&b";
    // The second item has an empty name, so its o element holds only Number.
    s.items.Add();
    // The empty line in the middle gets no element. Count="3" and the numbers in l0 and l2 keep
    // its place, so the reader can put it back.
    s.lines.SetLines({"x", "", "z"});
    QByteArray expected = "<data PropFormat=\"node\">\r\n"
                          "  <Sample>\r\n"
                          "    <Plain>1</Plain>\r\n"
                          "    <Small>-2</Small>\r\n"
                          "    <Word>65535</Word>\r\n"
                          "    <Byte>200</Byte>\r\n"
                          "    <Other>0</Other>\r\n"
                          "    <FirstShade>shGrey</FirstShade>\r\n"
                          "    <Marking>[mkOne,mkFour]</Marking>\r\n"
                          "    <Letter>x</Letter>\r\n"
                          "    <Text>t</Text>\r\n"
                          "    <List>\r\n"
                          "      <o>\r\n"
                          "        <Name>a&amp;b</Name>\r\n"
                          "        <Number>0</Number>\r\n"
                          "      </o>\r\n"
                          "      <o>\r\n"
                          "        <Number>0</Number>\r\n"
                          "      </o>\r\n"
                          "    </List>\r\n"
                          "    <Lines Count=\"3\">\r\n"
                          "      <l0>x</l0>\r\n"
                          "      <l2>z</l2>\r\n"
                          "    </Lines>\r\n"
                          "  </Sample>\r\n"
                          "</data>\r\n";
    EXPECT_EQ(Body(s), expected);

    // Off its default a value appears; an empty string, an empty list and an
    // object without children disappear; an empty set is "[]", character 0 empty.
    s.withDefault = 8;
    s.text.clear();
    s.items.Clear();
    s.marking = {};
    s.letter = QChar();
    QByteArray body = Body(s);
    EXPECT_TRUE(body.contains("<WithDefault>8</WithDefault>"));
    EXPECT_TRUE(body.contains("<Marking>[]</Marking>"));
    EXPECT_TRUE(body.contains("<Letter/>"));
    // The search texts have no closing bracket, so they would also find an empty element such as
    // <Text/> or one with attributes.
    EXPECT_FALSE(body.contains("<Text"));
    EXPECT_FALSE(body.contains("<List"));
    EXPECT_FALSE(body.contains("<Nested"));
    EXPECT_FALSE(body.contains("Hidden"));
}

// Sets values away from the initialisers of Sample, mostly at the limits of their types, writes
// them and reads them into a second object. Every value that arrives must therefore have come from
// the document.
TEST(PropStorage, RoundTripsEveryKind) {
    Sample s;
    s.plain = INT_MIN;
    s.withDefault = INT_MAX;
    s.small = SHRT_MIN;
    s.word = 0;
    s.byte = 255;
    s.flag = false;
    s.other = true;
    s.shading = shLight;
    s.firstShade = shLight;
    s.marking = mkTwo;
    s.letter = QChar();
    // An XML parser turns a raw CR or CR LF into a single LF, so the carriage returns survive only
    // if the writer escapes them. The outer blanks, the markup characters and a character outside
    // the 16-bit range must come back unchanged as well.
    s.text = QString::fromUtf8("  <&\"'>\ttab\r\nCR LF\rlone CR\nLF 中文 \xF0\x9F\x98\x80  ");
    s.inner.level = -5;
    s.items.Add()->number = 42;
    // Both outer lines are empty. The last one leaves no element behind, so on reading only Count
    // can tell that there is a third line.
    s.lines.SetLines({"", "b", ""});
    QByteArray document = WritePropsDocument(s);

    Sample back;
    // Differs from the 9 in s, so a reader that took Hidden from anywhere would be noticed.
    back.hidden = 1;
    ASSERT_EQ(ReadPropsDocument(document, back), TPropReadResult::prRead);
    EXPECT_EQ(back.plain, INT_MIN);
    EXPECT_EQ(back.withDefault, INT_MAX);
    EXPECT_EQ(back.small, SHRT_MIN);
    EXPECT_EQ(back.word, 0);
    EXPECT_EQ(back.byte, 255);
    EXPECT_FALSE(back.flag);
    EXPECT_TRUE(back.other);
    EXPECT_EQ(back.shading, shLight);
    EXPECT_EQ(back.firstShade, shLight);
    EXPECT_EQ(back.marking, Marks(mkTwo));
    EXPECT_TRUE(back.letter.isNull());
    EXPECT_EQ(back.text, s.text);
    EXPECT_EQ(back.inner.level, -5);
    // Stops the test when the count is wrong, because the next line takes item 0.
    ASSERT_EQ(back.items.Count(), 1);
    EXPECT_EQ(back.items.Items(0)->number, 42);
    EXPECT_EQ(back.lines.Lines(), QStringList({"", "b", ""}));
    EXPECT_EQ(back.hidden, 1); // not stored, not read
    // Writing the copy again must give the same bytes, which also covers details that the single
    // checks above do not look at.
    EXPECT_EQ(WritePropsDocument(back), document);
}

// Reading resets what the document does not mention, instead of keeping the old value. Only nested
// objects are an exception: their own properties are not touched when their element is missing.
TEST(PropStorage, MissingElementsTakeDeclaredOrTypeDefaults) {
    Sample s;
    // Fills the list, the lines and the nested object first, so that the checks can tell emptied
    // from kept. The level of 99 stays although Inner declares 3 as its default.
    s.items.Add();
    s.lines.SetLines({"keep?"});
    s.inner.level = 99;
    ASSERT_EQ(ReadPropsDocument(Document(""), s), TPropReadResult::prRead);
    EXPECT_EQ(s.plain, INT_MIN); // 32 bits without a default
    EXPECT_EQ(s.withDefault, 7); // the declared default
    EXPECT_EQ(s.small, 0);       // 16 bits
    EXPECT_EQ(s.word, 0);
    EXPECT_EQ(s.byte, 0); // 8 bits
    EXPECT_TRUE(s.flag);  // declared "1"
    EXPECT_FALSE(s.other);
    EXPECT_EQ(s.shading, shDark);     // declared
    EXPECT_EQ(s.firstShade, shLight); // the first value
    EXPECT_EQ(s.marking, Marks());
    EXPECT_TRUE(s.letter.isNull());
    EXPECT_TRUE(s.text.isEmpty());
    EXPECT_EQ(s.inner.level, 99);  // a missing object keeps its values
    EXPECT_EQ(s.items.Count(), 0); // a missing collection is left empty
    EXPECT_EQ(s.lines.Count(), 0);
}

TEST(PropStorage, ReadsNamesWithoutCaseButItemsAndLinesExactly) {
    Sample s;
    // Mixes accepted and skipped spellings. Property names, enum values and true or false in lower
    // case are taken, a set may lack its brackets and list its names in another order, a plus sign
    // is allowed, and only the first character of "yz" counts. Items must be exactly o and lines
    // exactly l with a number.
    QByteArray body = "<PLAIN>12</PLAIN><flag>true</flag><other>false</other><shading>SHGREY</shading>"
                      "<marking>mkTwo,mkOne</marking><letter>yz</letter><nested><LEVEL>+4</LEVEL></nested>"
                      "<list><o><name>one</name></o><O><Name>ignored</Name></O><x/><o/></list>"
                      "<lines Count=\"4\"><l1>second</l1><L2>ignored</L2><l3>fourth</l3><l9>out</l9></lines>";
    ASSERT_EQ(ReadPropsDocument(Document(body), s), TPropReadResult::prRead);
    EXPECT_EQ(s.plain, 12);
    EXPECT_TRUE(s.flag);
    EXPECT_FALSE(s.other);
    EXPECT_EQ(s.shading, shGrey);
    EXPECT_EQ(s.marking, mkOne | mkTwo);
    EXPECT_EQ(s.letter, u'y');
    EXPECT_EQ(s.inner.level, 4);
    ASSERT_EQ(s.items.Count(), 2);
    EXPECT_EQ(s.items.Items(0)->name, "one");
    // The second item comes from the empty <o/>, as <O> and <x/> are passed over. Its missing
    // Number gives INT_MIN.
    EXPECT_EQ(s.items.Items(1)->number, INT_MIN);
    // Count="4" fixes the length. L2 is not recognised and l0 is missing, so both places are
    // empty, and l9 lies beyond the four lines and is dropped.
    EXPECT_EQ(s.lines.Lines(), QStringList({"", "second", "", "fourth"}));

    // The class element and PropFormat compare without case; PropFormat may be missing.
    Sample t;
    // The name of the root element does not matter. Without PropFormat the values are read from
    // elements, as with "node".
    ASSERT_EQ(ReadPropsDocument("<x><sample><Plain>5</Plain></sample></x>", t), TPropReadResult::prRead);
    EXPECT_EQ(t.plain, 5);
    ASSERT_EQ(ReadPropsDocument("<x PropFormat=\"NODE\"><SAMPLE><Plain>6</Plain></SAMPLE></x>", t),
              TPropReadResult::prRead);
    EXPECT_EQ(t.plain, 6);
}

// In this format simple values come from attributes, so Plain is 3 and the child element with 99
// is ignored. Nested objects and lines are still child elements, with their own values as
// attributes.
TEST(PropStorage, AttributeFormatReadsValuesFromAttributes) {
    Sample s;
    QByteArray document = "<data PropFormat=\"Attr\"><Sample Plain=\"3\" flag=\"0\" Text=\"a&amp;b\">"
                          "<Plain>99</Plain><Nested Level=\"8\"/><Lines Count=\"2\" l1=\"two\"/>"
                          "</Sample></data>";
    ASSERT_EQ(ReadPropsDocument(document, s), TPropReadResult::prRead);
    EXPECT_EQ(s.plain, 3);
    EXPECT_FALSE(s.flag);
    EXPECT_EQ(s.text, "a&b");
    EXPECT_EQ(s.inner.level, 8);
    // There is no l0 attribute, so Count="2" makes the first line an empty one.
    EXPECT_EQ(s.lines.Lines(), QStringList({"", "two"}));
}

TEST(PropStorage, InvalidValuesRaiseTheirTexts) {
    struct Case {
        const char* name;
        QByteArray body;
        QString message;
    };
    // An empty element is an error for numbers and booleans, unlike a missing one, which takes its
    // default. The range is that of the property type: 2147483648 is one above the largest int,
    // 256 one above the largest uchar, and -1 is below the smallest ushort.
    const Case cases[] = {
        {"integer-word", "<Plain>twelve</Plain>", "Invalid integer value (twelve)."},
        {"integer-decimal", "<Plain>1.5</Plain>", "Invalid integer value (1.5)."},
        {"integer-empty", "<Plain></Plain>", "Invalid integer value ()."},
        {"integer-hex", "<Plain>$10</Plain>", "Invalid integer value ($10)."},
        {"integer-overflow", "<Plain>2147483648</Plain>", "Invalid integer value (2147483648)."},
        {"word-negative", "<Word>-1</Word>", "Invalid integer value (-1)."},
        {"byte-overflow", "<Byte>256</Byte>", "Invalid integer value (256)."},
        {"boolean-capital", "<Flag>True</Flag>", "Invalid boolean value (True)."},
        {"boolean-yes", "<Flag>yes</Flag>", "Invalid boolean value (yes)."},
        {"boolean-empty", "<Flag/>", "Invalid boolean value ()."},
        {"enum-unknown", "<Shading>shBlue</Shading>", "Invalid property element: shBlue"},
        {"set-unknown", "<Marking>[mkOne,mkTen]</Marking>", "Invalid property element: mkTen"},
        {"set-open", "<Marking>[mkOne</Marking>", "Invalid property element: [mkOne"},
    };
    for (const Case& c : cases) {
        Sample s;
        // Neither the initialiser nor the 5 of the document, so the later check for 5 proves that
        // Plain was really read.
        s.plain = 77;
        try {
            bool plain = c.body.startsWith("<Plain>");
            // Puts a valid Plain in front of the faulty element, except where Plain itself is the
            // faulty one. Plain is also the first property of Sample, so it is read before the
            // error arises.
            ReadPropsDocument(Document(plain ? c.body : "<Plain>5</Plain>" + c.body), s);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EPropStorage& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
            // Values read before the error keep their new values.
            if (!c.body.startsWith("<Plain>")) {
                EXPECT_EQ(s.plain, 5) << c.name;
            }
        }
    }
    Sample s;
    try {
        // The format is refused even though the Sample element is empty and there is no value to
        // read.
        ReadPropsDocument(Document("", "auto"), s);
        ADD_FAILURE() << "auto";
    } catch (const EPropStorage& e) {
        EXPECT_EQ(e.Message(), "Auto PropFormat not allowed here.");
    }
}

// Nothing may be assigned when the result is not prRead. The truncated document holds a complete
// Plain element with 5, yet plain stays at its initial 1, so parsing must have succeeded before
// the first value is set.
TEST(PropStorage, UnparsableOrForeignDocumentsLeaveTheObject) {
    struct Case {
        const char* name;
        QByteArray document;
        TPropReadResult result;
    };
    const Case cases[] = {
        {"empty", "", TPropReadResult::prNotParsable},
        {"blanks", "\r\n  ", TPropReadResult::prNotParsable},
        {"truncated", "<data><Sample><Plain>5</Plain>", TPropReadResult::prNotParsable},
        {"garbage", "\x00\x01\x02", TPropReadResult::prNotParsable},
        {"two-roots", "<a/><b/>", TPropReadResult::prNotParsable},
        {"no-object", "<data PropFormat=\"node\"><Other><Plain>5</Plain></Other></data>",
         TPropReadResult::prNoObject},
    };
    for (const Case& c : cases) {
        Sample s;
        QString error;
        EXPECT_EQ(ReadPropsDocument(c.document, s, &error), c.result) << c.name;
        EXPECT_EQ(s.plain, 1) << c.name;
        // The error text is expected only for documents that do not parse. A well-formed document
        // without the Sample element is reported by the result alone.
        if (c.result == TPropReadResult::prNotParsable) {
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
    }
}

TEST(PropStorage, TextThatXmlCannotCarryIsRefused) {
    Sample s;
    // XML 1.0 does not allow the bell character even as a character reference, so there is no way
    // to write it and the writer has to throw.
    s.text = QStringLiteral("bell\a");
    EXPECT_THROW(WritePropsDocument(s), EPropStorage);
    s.text = QString(QChar(0xD800)); // a lone surrogate
    EXPECT_THROW(WritePropsDocument(s), EPropStorage);
    s.lines.SetLines({QStringLiteral("nul\0").append(QChar(0))});
    // Gives text a valid value again, so that the third refusal can come only from the line with
    // the null characters.
    s.text = "fine";
    EXPECT_THROW(WritePropsDocument(s), EPropStorage);
}

#include "test_propstorage.moc"
