#include "messages.h"

#include "exception.h"

#include <cstdio>

namespace {
class StdErrSink final : public IMessageSink {
public:
    void Error(const QString& text) override { std::fprintf(stderr, "Error: %s\n", qUtf8Printable(text)); }
    void Information(const QString& text) override {
        std::fprintf(stderr, "Information: %s\n", qUtf8Printable(text));
    }
    bool WarningYesNo(const QString& text, TDefaultAnswer) override {
        std::fprintf(stderr, "Warning: %s (answered No)\n", qUtf8Printable(text));
        return false;
    }
};

StdErrSink gStdErrSink;
IMessageSink* gSink = &gStdErrSink;
} // namespace

IMessageSink* SetMessageSink(IMessageSink* sink) {
    IMessageSink* previous = gSink;
    gSink = sink ? sink : &gStdErrSink;
    return previous;
}

void MsgError(const QString& text) {
    gSink->Error(text);
}
void MsgInformation(const QString& text) {
    gSink->Information(text);
}
bool MsgWarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) {
    return gSink->WarningYesNo(text, defaultAnswer);
}

bool RunReported(const std::function<void()>& action, const QString& okText, const QString& errorFormat) {
    try {
        action();
    } catch (const Exception& e) {
        MsgError(errorFormat.isEmpty() ? e.Message()
                                       : QString(errorFormat).replace(QLatin1String("%1"), e.Message()));
        return false;
    }
    if (!okText.isEmpty()) MsgInformation(okText);
    return true;
}
