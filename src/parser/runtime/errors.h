// The plain exception of the recognizer runtime: a message, nothing else.
// Recognition exceptions (exceptions.h) and the rewrite-cardinality family
// derive from it; the runtime's other failures ("queue index out of range",
// "replace: range invalid: ...") are raised as this class itself.
#pragma once

#include <exception>
#include <string>

namespace recognizer {

class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(std::u16string message);

    const std::u16string& Message() const noexcept { return message_; }
    // The message in UTF-8, made on first request (recognizers raise many
    // exceptions whose message nobody reads).
    const char* what() const noexcept override;

protected:
    void SetMessage(std::u16string message);

private:
    std::u16string message_;
    mutable std::string utf8_;
    mutable bool utf8Made_ = false;
};

} // namespace recognizer
