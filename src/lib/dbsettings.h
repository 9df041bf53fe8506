// The per-database settings that are stored with each registered database and
// applied as PRAGMAs when it is opened: one row per setting, in the order they
// are applied. Name is the property the configuration file stores; Default is
// the value of a new registration (an enumerator's value for the enumerated
// settings, 0 for the texts, which start empty).
#pragma once

#include "lib/pragmatypes.h"

#include <array>
#include <string_view>

enum class TDbSettingType { Flag, Number, Text, TempStore, Encoding, Locking };

struct TDbSetting {
    std::string_view Name;
    std::string_view Pragma;
    TDbSettingType Type;
    int Default;
};

inline constexpr std::array<TDbSetting, 18> DbSettings{{
    {"CountChanges", "count_changes", TDbSettingType::Flag, 0},
    {"EmptyResultCallbacks", "empty_result_callbacks", TDbSettingType::Flag, 0},
    {"FullColumnNames", "full_column_names", TDbSettingType::Flag, 0},
    {"LegacyFileFormat", "legacy_file_format", TDbSettingType::Flag, 1},
    {"AutoIndex", "automatic_index", TDbSettingType::Flag, 1},
    {"ForeignKey", "foreign_keys", TDbSettingType::Flag, 1},
    {"SecureDelete", "secure_delete", TDbSettingType::Flag, 0},
    {"RecursiveTriggers", "recursive_triggers", TDbSettingType::Flag, 1},
    {"CaseSensitiveLike", "case_sensitive_like", TDbSettingType::Flag, 0},
    {"Encoding", "encoding", TDbSettingType::Encoding, seAnsi},
    {"TempStore", "temp_store", TDbSettingType::TempStore, stsDefault},
    {"JournalMode", "journal_mode", TDbSettingType::Text, 0},
    {"LockingMode", "locking_mode", TDbSettingType::Locking, slNormal},
    {"AutoVacuum", "auto_vacuum", TDbSettingType::Flag, 0},
    {"MaxPageCount", "max_page_count", TDbSettingType::Number, 1073741823},
    {"AutoCheckpointFrames", "wal_autocheckpoint", TDbSettingType::Number, 1000},
    // Incremental vacuum is auto_vacuum = 2; only applied with AutoVacuum.
    {"IncreVacuum", "auto_vacuum", TDbSettingType::Flag, 0},
    {"TempDir", "temp_store_directory", TDbSettingType::Text, 0},
}};

// The row of the setting, looked up while compiling: a name that is not in
// the table does not compile.
consteval const TDbSetting& DbSetting(std::string_view name) {
    for (const TDbSetting& setting : DbSettings)
        if (setting.Name == name) return setting;
    throw "unknown database setting";
}

consteval bool DbSettingFlag(std::string_view name) {
    return DbSetting(name).Default != 0;
}

consteval int DbSettingNumber(std::string_view name) {
    return DbSetting(name).Default;
}

template <typename E> consteval E DbSettingEnum(std::string_view name) {
    return static_cast<E>(DbSetting(name).Default);
}
