#include "components/sqliteengine.h"

#include "components/esqliteerror.h"

#include <dlfcn.h>

#include <memory>

namespace {
// The published table and the library it was bound from. Written once, while
// the first connection opens; the handle is never closed.
std::unique_ptr<const TSqliteEngine> gEngine;
void* gLibrary = nullptr;
QString gLibraryName;

// Looks the name up in the loaded library; a missing name raises the error
// the user sees for a library that is not the engine we need.
void* BindEngineProc(void* handle, const char* name) {
    void* proc = dlsym(handle, name);
    if (!proc) throw Exception(QStringLiteral("Load %1 failed!").arg(QLatin1String(name)));
    return proc;
}

// dlclose on every path out of a failed load.
struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
} // namespace

const TSqliteEngine* SqliteEngine() {
    return gEngine.get();
}

const TSqliteEngine& Engine() {
    if (!gEngine) throw ESQLiteError(QStringLiteral("The SQLite library is not loaded"), -1);
    return *gEngine;
}

QString LoadedEngineLibrary() {
    return gLibraryName;
}

bool LoadSqliteEngine(const QString& libraryName) {
    const QByteArray fileName = libraryName.toLocal8Bit();
    std::unique_ptr<void, LibraryCloser> handle(dlopen(fileName.constData(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) return false;
    if (gEngine) {
        // The loader hands back the same handle for a library that is already
        // mapped, under whatever name it was reached.
        if (handle.get() == gLibrary) return true;
        throw ESQLiteError(QStringLiteral("Could not load SQLite library(%1): the engine library %2 is "
                                          "already in use, and only one engine can run in the program")
                               .arg(libraryName, gLibraryName),
                           -1);
    }

    auto scratch = std::make_unique<TSqliteEngine>();
    bool bindBlobMissing = false;
#define CORVALE_ENGINE_BIND(name)                                                                            \
    if (std::string_view(#name) == "sqlite3_bind_blob") {                                                    \
        void* proc = dlsym(handle.get(), #name);                                                             \
        bindBlobMissing = proc == nullptr;                                                                   \
        scratch->name = reinterpret_cast<decltype(scratch->name)>(proc);                                     \
    } else {                                                                                                 \
        scratch->name = reinterpret_cast<decltype(scratch->name)>(BindEngineProc(handle.get(), #name));      \
    }
    CORVALE_ENGINE_ENTRY_POINTS(CORVALE_ENGINE_BIND)
#undef CORVALE_ENGINE_BIND
#define CORVALE_ENGINE_BIND_OPTIONAL(name)                                                                   \
    scratch->name = reinterpret_cast<decltype(scratch->name)>(dlsym(handle.get(), #name));
    CORVALE_ENGINE_OPTIONAL_ENTRY_POINTS(CORVALE_ENGINE_BIND_OPTIONAL)
#undef CORVALE_ENGINE_BIND_OPTIONAL
    if (bindBlobMissing) throw ESQLiteError(QStringLiteral("DLL::SQlite3BindBlob not found"), -1);

    gLibrary = handle.release();
    gLibraryName = libraryName;
    gEngine = std::move(scratch);
    return true;
}
