// The message sink of the windows: real message boxes over the main window.
#pragma once

#include "lib/messages.h"

class TMessageBoxSink final : public IMessageSink {
public:
    void Error(const QString& text) override;
    void Information(const QString& text) override;
    bool WarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) override;
};
