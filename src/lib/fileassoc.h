// File associations on the desktop: the freedesktop.org shared MIME database
// and a desktop entry, both in the user's data folder ($XDG_DATA_HOME).
//
// An extension maps to a file type (a MIME type of our own with a glob per
// extension), the file type carries its description (the MIME comment), and the
// verb's command is the desktop entry that opens files of the type.
#pragma once

#include "exception.h"

class ERegistryError : public Exception {
public:
    using Exception::Exception;
};

// Writes the association of extension (with or without its leading ".") with
// fileType, described as description, opened by program with the file as its
// only argument. Extension and file type may hold letters, digits and "_+-".
// Raises ERegistryError when a file cannot be written or a name is not allowed;
// what was written before stays.
void RegisterFileAssociation(const QString& extension, const QString& fileType, const QString& description,
                             const QString& program, const QString& verb);

// Removes the extension from every file type of ours; the file types stay.
// Failures are not reported.
void UnregisterFileAssociation(const QString& extension);

// The MIME type that a file type of ours is registered as.
QString FileTypeMimeName(const QString& fileType);
