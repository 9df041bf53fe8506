// Stores objects in XML by their published properties (Q_PROPERTY), the way
// the configuration file is written and read.
//
// An object's element holds one child element per stored property in declared
// order, base classes first. The property's name is the element name and its
// value the element's text. A property may carry a declared default, given as
// class information in the file's text form:
//
//   Q_CLASSINFO("Default:SQLHistoryCount", "30")
//
// A value equal to its declared default is left out, and a missing element
// reads back as that default. The rules for each type are in propstorage.cpp.
#pragma once

#include "lib/exception.h"

#include <QByteArray>
#include <QString>

class QObject;

// The errors of reading a stored document ("Invalid integer value (x).").
class EPropStorage : public Exception {
public:
    using Exception::Exception;
};

// The whole document: UTF-8 with a byte-order mark, no XML declaration, the
// document element "data" with PropFormat="node", two blanks of indentation
// per level below it, CR LF line ends. The object's element is named by its
// class. Raises EPropStorage for a text that XML cannot carry (a control
// character other than tab, line feed and carriage return).
QByteArray WritePropsDocument(const QObject& object);

enum class TPropReadResult {
    prRead,        // the object's element was found and read
    prNoObject,    // the document has no element named like the object's class
    prNotParsable, // the text is no well-formed XML document
};

// Reads a document written by WritePropsDocument (or by hand) into the
// existing object. Raises EPropStorage for a value that does not convert;
// properties read before keep their new values. A document that cannot be
// parsed, or that holds no element for the object, leaves it as it is;
// parseError then tells why (for prNotParsable).
TPropReadResult ReadPropsDocument(const QByteArray& document, QObject& object, QString* parseError = nullptr);
