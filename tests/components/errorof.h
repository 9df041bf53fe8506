// The message of the error a call raises, for tests that compare it.
#pragma once

#include "lib/exception.h"

#include <QString>

// The message of the Exception that f raises; "(no error)" when it raises none.
template <class F> QString ErrorOf(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}
