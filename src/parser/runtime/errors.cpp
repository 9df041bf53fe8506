#include "parser/runtime/errors.h"

#include "parser/runtime/text.h"

namespace recognizer {

Exception::Exception(std::u16string message) {
    SetMessage(std::move(message));
}

void Exception::SetMessage(std::u16string message) {
    message_ = std::move(message);
    utf8_ = Utf16ToUtf8(message_);
}

} // namespace recognizer
