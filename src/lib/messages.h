// The three message routines through which user actions report their outcome.
//
// The core never draws a message box itself: the windows install a sink that
// shows real boxes, tests install one that records what was said. Without a
// sink, messages go to standard error and questions are answered "No".
#pragma once

#include <QString>

#include <functional>

// The answer a question takes when the user just presses Enter. Questions
// whose Yes destroys data (drops, deletes, empties) default to No.
enum TDefaultAnswer { daNo, daYes };

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Caption "Error", stop icon, one OK button.
    virtual void Error(const QString& text) = 0;
    // Caption "Information", information icon, one OK button.
    virtual void Information(const QString& text) = 0;
    // Caption "Warning", question icon, Yes and No, the default answer
    // preselected; true exactly on Yes.
    virtual bool WarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) = 0;
};

// Installs the sink (not owned); nullptr restores the standard-error sink.
// Returns the sink that was installed before.
IMessageSink* SetMessageSink(IMessageSink* sink);

void MsgError(const QString& text);
void MsgInformation(const QString& text);
// Without a default answer the question defaults to No.
bool MsgWarningYesNo(const QString& text, TDefaultAnswer defaultAnswer = daNo);

// While one of these lives, errors and information are kept back and shown,
// in order, when the outermost one ends. Code that holds a statement or a
// transaction of the engine open uses it, so that no modal box waits for the
// user while other programs cannot write to the database. Questions are
// still asked at once: their answer is needed on the spot.
class TDeferredMessages {
public:
    TDeferredMessages();
    ~TDeferredMessages();
    TDeferredMessages(const TDeferredMessages&) = delete;
    TDeferredMessages& operator=(const TDeferredMessages&) = delete;
};

// Runs a user action and reports its outcome: when it raises an Exception,
// its message is shown with MsgError (inside errorFormat, whose "%1" stands
// for the message, when that is given) and the answer is false; otherwise
// okText, when given, is shown with MsgInformation and the answer is true.
bool RunReported(const std::function<void()>& action, const QString& okText = QString(),
                 const QString& errorFormat = QString());
