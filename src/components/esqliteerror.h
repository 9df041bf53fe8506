// The exception of the SQLite access layer: the engine's message with its
// result code, or -1 for the layer's own errors.
#pragma once

#include "lib/exception.h"

class ESQLiteError : public Exception {
public:
    ESQLiteError(const QString& message, int errorCode) : Exception(message), fErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return fErrorCode; }

private:
    int fErrorCode;
};

// The error that datasets and fields raise for misuse of the dataset protocol
// ("Dataset not in edit or insert mode"): the platform's database error.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
