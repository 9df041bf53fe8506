/*
 * Routes the program's messages to one exchangeable sink, with standard error as the fallback.
 * Errors and information pass through a queue while the deferral depth is above zero; questions go
 * straight to the sink. Depth, queue and sink are shared by the whole process and have no locking.
 */
#include "messages.h"

#include "exception.h"

#include <QList>
#include <QPair>

#include <cstdio>
#include <utility>

namespace {
class StdErrSink final : public IMessageSink {
public:
    void Error(const QString& text) override { std::fprintf(stderr, "Error: %s\n", qUtf8Printable(text)); }
    void Information(const QString& text) override {
        std::fprintf(stderr, "Information: %s\n", qUtf8Printable(text));
    }
    // With nobody to ask, the answer is No even when the default is daYes.
    bool WarningYesNo(const QString& text, TDefaultAnswer) override {
        std::fprintf(stderr, "Warning: %s (answered No)\n", qUtf8Printable(text));
        return false;
    }
};

StdErrSink gStdErrSink;
// Never null, so the message routines call it without a check.
IMessageSink* gSink = &gStdErrSink;

// The messages kept back while a TDeferredMessages lives: true for an error.
int gDeferDepth = 0;
QList<QPair<bool, QString>> gDeferred;
} // namespace

TDeferredMessages::TDeferredMessages() {
    ++gDeferDepth;
}

TDeferredMessages::~TDeferredMessages() {
    // Nested objects only lower the depth; the outermost one shows the messages.
    if (--gDeferDepth > 0) return;
    // A message shown here may start work that defers its own messages.
    const QList<QPair<bool, QString>> messages = std::exchange(gDeferred, {});
    // The depth is zero now, so these calls reach the sink instead of the queue.
    for (const auto& [error, text] : messages) {
        if (error)
            MsgError(text);
        else
            MsgInformation(text);
    }
}

IMessageSink* SetMessageSink(IMessageSink* sink) {
    IMessageSink* previous = gSink;
    // The returned sink can be passed back later to restore it.
    gSink = sink ? sink : &gStdErrSink;
    return previous;
}

void MsgError(const QString& text) {
    if (gDeferDepth > 0) {
        gDeferred.append({true, text});
        return;
    }
    gSink->Error(text);
}
void MsgInformation(const QString& text) {
    if (gDeferDepth > 0) {
        gDeferred.append({false, text});
        return;
    }
    gSink->Information(text);
}
bool MsgWarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) {
    return gSink->WarningYesNo(text, defaultAnswer);
}

bool RunReported(const std::function<void()>& action, const QString& okText, const QString& errorFormat) {
    // Only Exception and its subclasses are reported; anything else passes through to the caller.
    try {
        action();
    } catch (const Exception& e) {
        // Works on a copy because replace changes the string in place: "Failed: %1" with "disk
        // full" shows "Failed: disk full".
        MsgError(errorFormat.isEmpty() ? e.Message()
                                       : QString(errorFormat).replace(QLatin1String("%1"), e.Message()));
        return false;
    }
    if (!okText.isEmpty()) MsgInformation(okText);
    return true;
}
