// Per-database settings that are applied when a database is opened; their
// value names are what the configuration file stores ("stsMemory").
#pragma once

#include <QObject>

namespace PragmaTypes {
Q_NAMESPACE

// PRAGMA temp_store.
enum TSqliteTempStore { stsDefault, stsFile, stsMemory };
Q_ENUM_NS(TSqliteTempStore)

// The text encoding of a database.
enum TSqliteEncoding { seAnsi, seUtf8, seUtf16, seUtf16le, seUtf16be };
Q_ENUM_NS(TSqliteEncoding)

// PRAGMA locking_mode.
enum TSqliteLocking { slNormal, slExclusive };
Q_ENUM_NS(TSqliteLocking)

} // namespace PragmaTypes

using PragmaTypes::TSqliteEncoding;
using PragmaTypes::TSqliteLocking;
using PragmaTypes::TSqliteTempStore;
using enum PragmaTypes::TSqliteTempStore;
using enum PragmaTypes::TSqliteEncoding;
using enum PragmaTypes::TSqliteLocking;
