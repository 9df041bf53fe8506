/*
 * Keeps an exception's message in UTF-16 and converts it to UTF-8 when what() first needs it.
 */
#include "parser/runtime/errors.h"

#include "parser/runtime/text.h"

namespace recognizer {

Exception::Exception(std::u16string message) {
    SetMessage(std::move(message));
}

void Exception::SetMessage(std::u16string message) {
    message_ = std::move(message);
    utf8Made_ = false;
}

const char* Exception::what() const noexcept {
    if (!utf8Made_) {
        try {
            utf8_ = Utf16ToUtf8(message_);
        } catch (...) {
            // what() may not throw, so a failed conversion gives an empty text.
            utf8_.clear();
        }
        utf8Made_ = true;
    }
    return utf8_.c_str();
}

} // namespace recognizer
