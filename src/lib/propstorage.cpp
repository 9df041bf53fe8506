// Value rules, by the property's type:
//
//   type                     written as                      missing element reads as
//   int, short, char widths  decimal, "-" when negative      the declared default; without one
//                                                            -2147483648 (32 bits) or 0 (16, 8 bits)
//   bool                     "1" or "0" ("true"/"false"      the declared default, else false
//                            are read too)
//   enumeration (Q_ENUM)     the value's name, "fcUpper"     the declared default, else the first value
//   set (Q_FLAG)             "[fsBold,fsItalic]", "[]"       the declared default, else the empty set
//   QChar                    the character; character 0 as   the declared default, else character 0
//                            an empty text
//   QString                  the text; left out when empty   the empty text
//   TCollection*             one child "o" per item, in      the collection is left empty
//                            order; left out when empty
//   TStringList*             attribute Count and children    the list is left empty
//                            "l<i>" for non-empty lines
//   other QObject*           the object's own element,       the object keeps its values
//                            left out when it has no
//                            children
//
// Values other than strings are left out when they equal the declared default.
// Property and element names compare without regard to case when read, except
// "o" and "l<i>", which must match exactly. Only stored properties take part;
// a value needs a setter, an object property does not (it is read into the
// existing object).

#include "propstorage.h"

#include "collection.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QXmlStreamReader>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The in-memory shape of one element.
struct Element {
    QString name;
    // Kept in document order; attribute() returns the first match, so of two equal names the
    // earlier one counts.
    std::vector<std::pair<QString, QString>> attributes;
    // Parse also gathers the blanks between child elements here; Serialize writes the text only
    // for an element without children, so those blanks never reach the output.
    QString text;
    // Each child is allocated on its own, so its address stays the same when the vector grows. The
    // pointers returned by add() and the stack of open elements in Parse depend on that.
    std::vector<std::unique_ptr<Element>> children;
    bool hasChildren() const { return !children.empty(); }

    // The returned pointer is for filling the child in; the child itself stays owned by this
    // element.
    Element* add(const QString& childName) {
        children.push_back(std::make_unique<Element>());
        children.back()->name = childName;
        return children.back().get();
    }
    // Returns the first match in document order, so a repeated element is ignored from its second
    // occurrence on.
    const Element* child(const QString& childName, Qt::CaseSensitivity cs) const {
        for (const auto& c : children)
            if (c->name.compare(childName, cs) == 0) return c.get();
        return nullptr;
    }
    // The result points into the attribute list and is valid only until that list changes; null
    // means that the attribute is absent, which differs from an empty value.
    const QString* attribute(const QString& attrName) const {
        for (const auto& [n, v] : attributes)
            if (n.compare(attrName, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }
};

// Decides how a property is written and read. Unsupported makes WriteObject raise, while
// ReadObject passes over the property.
enum class Kind { Bool, Integer, Char, String, Enum, Set, Collection, Strings, Object, Unsupported };

Kind KindOf(const QMetaProperty& property, const QObject& owner) {
    // Flags are tested first because a flag type also counts as an enumeration type; in the other
    // order a set would be taken for a single value.
    if (property.isFlagType()) return Kind::Set;
    if (property.isEnumType()) return Kind::Enum;
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Integer;
    case QMetaType::QChar:
        return Kind::Char;
    case QMetaType::QString:
        return Kind::String;
    default:
        break;
    }
    if (property.metaType().flags() & QMetaType::PointerToQObject) {
        // The kind of an object property comes from the object it holds now, not from its declared
        // type. A null pointer fails both casts and ends as Object, so the users of that kind must
        // test for null.
        QObject* value = qvariant_cast<QObject*>(property.read(&owner));
        if (qobject_cast<TCollection*>(value)) return Kind::Collection;
        if (qobject_cast<TStringList*>(value)) return Kind::Strings;
        return Kind::Object;
    }
    return Kind::Unsupported;
}

// May return null; the collection and string list branches need no test, since KindOf has already
// cast the same value successfully.
QObject* ObjectValue(const QMetaProperty& property, const QObject& owner) {
    return qvariant_cast<QObject*>(property.read(&owner));
}

// Integers and enumerations are read and written through their raw storage,
// so every width and every registered enumeration works alike.
qint64 RawValue(const QVariant& value) {
    const void* data = value.constData();
    // The unsigned types are picked out by id, because going by size alone would read them as
    // signed: the byte 200 would come out as -56.
    switch (value.metaType().id()) {
    case QMetaType::UInt:
        return *static_cast<const quint32*>(data);
    case QMetaType::UShort:
        return *static_cast<const quint16*>(data);
    case QMetaType::UChar:
        return *static_cast<const quint8*>(data);
    default:
        break;
    }
    // Signed integers, enumerations and flag sets are told apart by size alone; an enumeration may
    // be declared with an underlying type of 1, 2, 4 or 8 bytes.
    switch (value.metaType().sizeOf()) {
    case 1:
        return *static_cast<const qint8*>(data);
    case 2:
        return *static_cast<const qint16*>(data);
    case 8:
        return *static_cast<const qint64*>(data);
    default:
        return *static_cast<const qint32*>(data);
    }
}

// Builds a variant of exactly the property's type from the low bytes of the value. Unsigned types
// need no case of their own: 200 for an unsigned char is stored as the qint8 -56, which is the
// same byte and reads back as 200. Callers check the range beforehand.
QVariant MakeValue(QMetaType type, qint64 value) {
    switch (type.sizeOf()) {
    case 1: {
        auto v = static_cast<qint8>(value);
        return QVariant(type, &v);
    }
    case 2: {
        auto v = static_cast<qint16>(value);
        return QVariant(type, &v);
    }
    case 8:
        return QVariant(type, &value);
    default: {
        auto v = static_cast<qint32>(value);
        return QVariant(type, &v);
    }
    }
}

// The bounds that ParseInteger accepts, and the value taken when there is neither a stored text
// nor a declared default.
struct IntRange {
    qint64 min, max, missing;
};

IntRange RangeOf(const QMetaProperty& property) {
    switch (property.metaType().id()) {
    case QMetaType::UInt:
        return {0, UINT_MAX, 0};
    case QMetaType::Short:
        return {SHRT_MIN, SHRT_MAX, 0};
    case QMetaType::UShort:
        return {0, USHRT_MAX, 0};
    case QMetaType::Char:
    case QMetaType::SChar:
        return {SCHAR_MIN, SCHAR_MAX, 0};
    case QMetaType::UChar:
        return {0, UCHAR_MAX, 0};
    default:
        // Of the types KindOf calls Integer, only int arrives here.
        return {INT_MIN, INT_MAX, INT_MIN};
    }
}

QString PropName(const QMetaProperty& property) {
    return QString::fromLatin1(property.name());
}

// The declared default in its written form, or a null string when there is none.
QString DeclaredDefault(const QObject& object, const QMetaProperty& property) {
    const QMetaObject* meta = object.metaObject();
    QByteArray key = QByteArray("Default:") + property.name();
    // The search starts at the object's own class and goes on to its bases, so a derived class can
    // declare another default for an inherited property.
    int index = meta->indexOfClassInfo(key.constData());
    // Null means "no default" and must stay distinct from an empty text, which is a possible
    // default for a character property.
    if (index < 0) return QString();
    return QString::fromUtf8(meta->classInfo(index).value());
}

// ---------------------------------------------------------------------------
// Writing

QString SetText(const QMetaEnum& enumerator, qint64 bits) {
    QStringList names;
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        qint64 flag = enumerator.value(i);
        // A zero flag is skipped because it would match every set. A flag of several bits is named
        // only when all of them are present: with flags 1, 2 and 3, the bits 3 give all three
        // names, and reading them back combines to 3 again.
        if (flag != 0 && (bits & flag) == flag) names << QString::fromLatin1(enumerator.key(i));
    }
    return u'[' + names.join(u',') + u']';
}

// The written text of a simple value; a null string for an empty string.
QString ValueText(const QMetaProperty& property, Kind kind, const QObject& object) {
    QVariant value = property.read(&object);
    switch (kind) {
    case Kind::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer:
        return QString::number(RawValue(value));
    case Kind::Enum: {
        // A value without a name raises instead of being written as a number, since EnumValue
        // reads names only.
        const char* key = property.enumerator().valueToKey(static_cast<int>(RawValue(value)));
        if (!key)
            throw EPropStorage(QStringLiteral("Invalid property value (%1) of %2")
                                   .arg(RawValue(value))
                                   .arg(PropName(property)));
        return QString::fromLatin1(key);
    }
    case Kind::Set:
        // The names follow the order of the declaration, whatever order the flags were set in.
        return SetText(property.enumerator(), RawValue(value));
    case Kind::Char: {
        QChar c = value.value<QChar>();
        // Character 0 cannot stand in XML; an empty text reads back as character 0.
        return c.isNull() ? QStringLiteral("") : QString(c);
    }
    case Kind::String:
        return value.toString();
    default:
        return QString();
    }
}

// Declared ahead because collections and objects nest in each other: WriteCollection calls
// WriteObject for every item, and WriteObject calls WriteCollection.
void WriteObject(const QObject& object, Element& element);

// An item whose values all equal their defaults still gets an empty "o", so the number and order
// of the items survive.
void WriteCollection(const TCollection& collection, Element& element) {
    for (int i = 0; i < collection.Count(); ++i)
        WriteObject(*collection.ItemAt(i), *element.add(QStringLiteral("o")));
}

void WriteStrings(const TStringList& strings, Element& element) {
    const QStringList lines = strings.Lines();
    // Count includes the empty lines, which get no child of their own. The lines "a", "", "c" give
    // Count="3" with l0 and l2, and the reader fills the gap at l1 with an empty line.
    element.attributes.emplace_back(QStringLiteral("Count"), QString::number(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) element.add(QStringLiteral("l%1").arg(i))->text = lines[i];
}

void WriteObject(const QObject& object, Element& element) {
    const QMetaObject* meta = object.metaObject();
    // Starting at QObject's own property count leaves out objectName; the indexes that follow run
    // from the base classes to the most derived one.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        QMetaProperty property = meta->property(i);
        if (!property.isReadable() || !property.isStored()) continue;
        const QString name = PropName(property);
        Kind kind = KindOf(property, object);
        switch (kind) {
        case Kind::Collection: {
            // The node is built apart from the tree so that it can be dropped when nothing was put
            // into it. An empty collection needs no element, because reading clears the collection
            // first.
            auto node = std::make_unique<Element>();
            node->name = name;
            WriteCollection(*qobject_cast<TCollection*>(ObjectValue(property, object)), *node);
            if (node->hasChildren()) element.children.push_back(std::move(node));
            break;
        }
        case Kind::Strings:
            WriteStrings(*qobject_cast<TStringList*>(ObjectValue(property, object)), *element.add(name));
            break;
        case Kind::Object: {
            QObject* value = ObjectValue(property, object);
            // A null object leaves no trace in the document.
            if (!value) break;
            auto node = std::make_unique<Element>();
            node->name = name;
            WriteObject(*value, *node);
            if (node->hasChildren()) element.children.push_back(std::move(node));
            break;
        }
        case Kind::Unsupported:
            // Raised while the tree is still being built, so no partial document is returned.
            throw EPropStorage(QStringLiteral("The property %1 has a type that cannot be stored (%2)")
                                   .arg(name, QString::fromLatin1(property.metaType().name())));
        default: {
            QString text = ValueText(property, kind, object);
            if (kind == Kind::String) {
                if (text.isEmpty()) break;
            } else {
                // The comparison is between texts, so a default must be declared exactly as
                // ValueText writes it. A bool declared as "true" never equals the written "1" and
                // is stored each time, though reading accepts either form.
                QString declared = DeclaredDefault(object, property);
                if (!declared.isNull() && declared == text) break;
            }
            element.add(name)->text = text;
            break;
        }
        }
    }
}

// The characters that XML 1.0 allows in a document; surrogates and most control characters fall
// outside these ranges.
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Escapes the markup characters, and carriage returns and (in attributes)
// tabs and line feeds, which a reader would otherwise normalise away.
void AppendEscaped(QString& out, const QString& text, bool attribute, const QString& where) {
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        QChar c = *it;
        char32_t code = c.unicode();
        // A complete surrogate pair is copied as it is. The extra step of the iterator lands on
        // the low half, and the loop then moves past it.
        if (c.isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            out += c;
            out += *++it;
            continue;
        }
        // What remains is a lone surrogate or a character XML forbids. The message gives the code
        // in at least four hexadecimal digits, so character 1 appears as U+0001.
        if (c.isSurrogate() || !IsXmlChar(code))
            throw EPropStorage(
                QStringLiteral("The value of %1 holds a character that cannot be stored (U+%2)")
                    .arg(where)
                    .arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')));
        switch (code) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            out += c;
        }
    }
}

// Writes an element in one of three shapes: with children on lines of their own, with text on a
// single line, or closed at once when it has neither. No line break or indentation is put around a
// text, because the reader would take it as part of the value.
void Serialize(const Element& element, int depth, QString& out) {
    out += QString(depth * 2, u' ');
    out += u'<' + element.name;
    for (const auto& [name, value] : element.attributes) {
        out += u' ' + name + QLatin1String("=\"");
        AppendEscaped(out, value, true, element.name);
        out += u'"';
    }
    if (element.hasChildren()) {
        out += QLatin1String(">\r\n");
        for (const auto& child : element.children)
            Serialize(*child, depth + 1, out);
        out += QString(depth * 2, u' ') + QLatin1String("</") + element.name + QLatin1String(">\r\n");
    } else if (!element.text.isEmpty()) {
        out += u'>';
        AppendEscaped(out, element.text, false, element.name);
        out += QLatin1String("</") + element.name + QLatin1String(">\r\n");
    } else {
        out += QLatin1String("/>\r\n");
    }
}

// ---------------------------------------------------------------------------
// Reading

std::unique_ptr<Element> Parse(const QByteArray& document, QString* error) {
    QXmlStreamReader reader(document);
    std::unique_ptr<Element> root;
    // The path from the root to the innermost open element; the last entry receives new children
    // and text. The pointers are not owned here.
    std::vector<Element*> open;
    while (!reader.atEnd()) {
        // After a syntax error the reader reports its end, so the loop stops and the error is
        // examined below it.
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            Element* element;
            if (open.empty()) {
                root = std::make_unique<Element>();
                element = root.get();
                // The name without a namespace prefix; attributes below keep their full name.
                element->name = reader.name().toString();
            } else {
                element = open.back()->add(reader.name().toString());
            }
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element->attributes.emplace_back(attribute.qualifiedName().toString(),
                                                 attribute.value().toString());
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The stack cannot be empty here, as the reader reports an unmatched end tag as an
            // error and not as an end element.
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // One text may arrive in several pieces, for instance around a CDATA section, and is
            // therefore appended.
            if (!open.empty()) open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // A document that breaks off or fails halfway is dropped as a whole; the elements read up to
    // then are not handed out.
    if (reader.hasError() || !root) {
        if (error)
            *error = reader.hasError() ? QStringLiteral("%1 (line %2, column %3)")
                                             .arg(reader.errorString())
                                             .arg(reader.lineNumber())
                                             .arg(reader.columnNumber())
                                       : QStringLiteral("The document is empty");
        return nullptr;
    }
    return root;
}

qint64 ParseInteger(const QString& text, const IntRange& range) {
    // Allows surrounding blanks, one sign and 1 to 19 ASCII digits.
    QString t = text.trimmed();
    int start = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    bool ok = t.size() > start && t.size() - start <= 19;
    for (int i = start; ok && i < t.size(); ++i)
        ok = t[i] >= u'0' && t[i] <= u'9';
    // Nineteen digits can still exceed 64 bits, as 9999999999999999999 does; the conversion then
    // clears ok.
    qint64 value = ok ? t.toLongLong(&ok) : 0;
    // Checking the range here is what lets MakeValue cut the value down without loss: 256 for an
    // unsigned char is refused instead of turning into 0.
    if (!ok || value < range.min || value > range.max)
        throw EPropStorage(QStringLiteral("Invalid integer value (%1).").arg(text));
    return value;
}

// The match is exact, without trimming or folding case, so "True" and " 1" raise.
bool ParseBool(const QString& text) {
    if (text == QLatin1String("1") || text == QLatin1String("true")) return true;
    if (text == QLatin1String("0") || text == QLatin1String("false")) return false;
    throw EPropStorage(QStringLiteral("Invalid boolean value (%1).").arg(text));
}

EPropStorage ElementError(const QString& text) {
    return EPropStorage(QStringLiteral("Invalid property element: %1").arg(text));
}

int EnumValue(const QMetaEnum& enumerator, const QString& name) {
    // Trimming lets a set be written by hand with blanks after the commas, as in "[fsBold,
    // fsItalic]".
    QString wanted = name.trimmed();
    for (int i = 0; i < enumerator.keyCount(); ++i)
        if (wanted.compare(QLatin1String(enumerator.key(i)), Qt::CaseInsensitive) == 0)
            return enumerator.value(i);
    throw ElementError(name);
}

// The brackets may be missing, so "fsBold,fsItalic" reads like "[fsBold,fsItalic]"; an opening
// bracket without a closing one raises.
qint64 ParseSet(const QMetaEnum& enumerator, const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(u'[')) {
        if (!t.endsWith(u']')) throw ElementError(text);
        t = t.mid(1, t.size() - 2);
    }
    qint64 bits = 0;
    // Without this return an empty set would be split into one empty name, which EnumValue
    // refuses.
    if (t.trimmed().isEmpty()) return bits;
    // An empty name between two commas raises, as does an unknown one.
    for (const QString& name : t.split(u','))
        bits |= EnumValue(enumerator, name);
    return bits;
}

// Fills an object from its element, descending into nested objects and collection items. The form
// of the document is fixed at construction and holds for every level.
class Reader {
public:
    explicit Reader(bool attributes) : fAttributes(attributes) {}
    void ReadObject(QObject& object, const Element& element);

private:
    void ReadValue(QObject& object, const QMetaProperty& property, Kind kind, const QString* text);
    // True when simple values are attributes of the object's element; nested objects, collections
    // and string lists are child elements in both forms.
    bool fAttributes;
};

// A null text means that the document has no value for the property, while an empty text is a
// value and is converted like any other.
void Reader::ReadValue(QObject& object, const QMetaProperty& property, Kind kind, const QString* text) {
    // Declared outside the block because text may point to it until the end of the method.
    QString declared;
    if (!text) {
        // The default goes through the same conversion as a stored text, so a declared default
        // that does not convert raises as well.
        declared = DeclaredDefault(object, property);
        if (!declared.isNull()) text = &declared;
    }
    QVariant value;
    switch (kind) {
    case Kind::Bool:
        value = text ? ParseBool(*text) : false;
        break;
    case Kind::Integer: {
        IntRange range = RangeOf(property);
        value = MakeValue(property.metaType(), text ? ParseInteger(*text, range) : range.missing);
        break;
    }
    case Kind::Enum:
        value = MakeValue(property.metaType(),
                          text ? EnumValue(property.enumerator(), *text) : property.enumerator().value(0));
        break;
    case Kind::Set:
        value = MakeValue(property.metaType(), text ? ParseSet(property.enumerator(), *text) : 0);
        break;
    case Kind::Char:
        // Only the first UTF-16 unit of the text is used.
        value = QVariant::fromValue(text && !text->isEmpty() ? text->at(0) : QChar());
        break;
    case Kind::String:
        value = text ? *text : QString();
        break;
    default:
        return;
    }
    // The setter runs for absent values too, so reading resets a property the document does not
    // mention instead of keeping its former value.
    property.write(&object, value);
}

// The object's properties drive the reading, not the document, so elements that match no property
// are ignored and setters are called in declared order, base classes first.
void Reader::ReadObject(QObject& object, const Element& element) {
    const QMetaObject* meta = object.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        QMetaProperty property = meta->property(i);
        if (!property.isReadable() || !property.isStored()) continue;
        const QString name = PropName(property);
        Kind kind = KindOf(property, object);
        // Looked up in the attribute form as well, since collections, string lists and objects
        // need it there.
        const Element* child = element.child(name, Qt::CaseInsensitive);
        switch (kind) {
        case Kind::Collection: {
            auto* collection = qobject_cast<TCollection*>(ObjectValue(property, object));
            // Cleared before the test for the element, so that a missing element empties the
            // collection and a present one does not add to the old items.
            collection->Clear();
            if (!child) break;
            // Children with another name are skipped. Each item is added first and then filled, so
            // an error inside it leaves the item in the collection partly read.
            for (const auto& item : child->children)
                if (item->name == QLatin1String("o")) ReadObject(*collection->AddItem(), *item);
            break;
        }
        case Kind::Strings: {
            auto* strings = qobject_cast<TStringList*>(ObjectValue(property, object));
            strings->Clear();
            if (!child) break;
            const QString* count = child->attribute(QStringLiteral("Count"));
            bool ok = false;
            // Count alone decides how many lines there are: when it is missing, negative or not a
            // number the list stays empty, even if line elements are present.
            int lines = count ? count->trimmed().toInt(&ok) : 0;
            QStringList list;
            for (int l = 0; ok && l < lines; ++l) {
                const QString lineName = QStringLiteral("l%1").arg(l);
                const QString* text = nullptr;
                // In the attribute form a line may be an attribute; if it is not, the child
                // element of that name is still tried.
                if (fAttributes) text = child->attribute(lineName);
                const Element* line = text ? nullptr : child->child(lineName, Qt::CaseSensitive);
                // A line found in neither place becomes an empty one, which keeps the later lines
                // at their index.
                list << (text ? *text : line ? line->text : QString());
            }
            strings->SetLines(list);
            break;
        }
        case Kind::Object:
            if (child)
                if (QObject* value = ObjectValue(property, object)) ReadObject(*value, *child);
            break;
        case Kind::Unsupported:
            break;
        default: {
            if (!property.isWritable()) break;
            const QString* text = nullptr;
            // The two forms are not mixed for simple values: in the attribute form a child element
            // with the property's name is ignored.
            if (fAttributes)
                text = element.attribute(name);
            else if (child)
                text = &child->text;
            ReadValue(object, property, kind, text);
            break;
        }
        }
    }
}

} // namespace

QByteArray WritePropsDocument(const QObject& object) {
    Element data;
    data.name = QStringLiteral("data");
    data.attributes.emplace_back(QStringLiteral("PropFormat"), QStringLiteral("node"));
    auto node = std::make_unique<Element>();
    node->name = QString::fromLatin1(object.metaObject()->className());
    WriteObject(object, *node);
    // When there is nothing to store, "data" is written without children, and reading that
    // document gives prNoObject.
    if (node->hasChildren()) data.children.push_back(std::move(node));

    QString text;
    Serialize(data, 0, text);
    // The byte-order mark is put in front as raw bytes after the conversion to UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

TPropReadResult ReadPropsDocument(const QByteArray& document, QObject& object, QString* parseError) {
    std::unique_ptr<Element> root = Parse(document, parseError);
    if (!root) return TPropReadResult::prNotParsable;

    bool attributes = false;
    // A missing PropFormat, or any value other than "attr" and "auto", is read in the element
    // form.
    if (const QString* format = root->attribute(QStringLiteral("PropFormat"))) {
        if (format->compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
            throw EPropStorage(QStringLiteral("Auto PropFormat not allowed here."));
        attributes = format->compare(QLatin1String("attr"), Qt::CaseInsensitive) == 0;
    }
    // The class name must match the one used for writing apart from case, so renaming a class cuts
    // it off from documents already stored.
    const Element* element =
        root->child(QString::fromLatin1(object.metaObject()->className()), Qt::CaseInsensitive);
    if (!element) return TPropReadResult::prNoObject;
    Reader(attributes).ReadObject(object, *element);
    return TPropReadResult::prRead;
}
