// The input dialog: one line of text under a prompt, optionally a password
// with a "Hex Password" choice. InputQueryEx runs it; the rename dialog
// derives from it.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// What InputQueryEx answers. Callers that only ask whether the user
// confirmed test the lowest bit (iqOk and iqOkHex are both odd).
enum TInputQueryResult { iqOk = 1, iqCancel = 2, iqOkHex = 5 };

class TFormInput : public QDialog {
    Q_OBJECT
public:
    explicit TFormInput(QWidget* parent = nullptr);

    QString Prompt() const;
    void SetPrompt(const QString& value);
    // The edit box's text, trimmed.
    QString Input() const;
    QString DefaultInput() const { return fDefaultInput; }
    // Stored and put into the edit box.
    void SetDefaultInput(const QString& value);
    bool IsPassword() const { return fIsPassword; }
    // A password shows "*" for every character and offers "Hex Password".
    void SetIsPassword(bool value);

    QLabel* lblPrompt() const { return fPrompt; }
    QLineEdit* edtInput() const { return fInput; }
    QCheckBox* chkHex() const { return fHex; }
    QPushButton* btnOk() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }
    QAction* actOk() const { return fActOk; }

    // Enables OK from the input; run whenever the input changes.
    virtual void actOkUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // While "Hex Password" is ticked only hexadecimal digits may be typed.
    bool DiscardInHexMode(const QKeyEvent& key) const;

    QLabel* fPrompt = nullptr;
    QLineEdit* fInput = nullptr;
    QCheckBox* fHex = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
    QAction* fActOk = nullptr;
    QString fDefaultInput;
    bool fIsPassword = false;
};

// A key that a hexadecimal password edit discards: a typed character other
// than a digit or "A" to "F" (either case), and Backspace.
bool IsDiscardedHexKey(const QKeyEvent& key);

// Asks for one line under the prompt. On OK the value gets the trimmed input
// and the result is iqOk, or iqOkHex when "Hex Password" was ticked; on
// Cancel the value stays as it was and the result is iqCancel.
int InputQueryEx(const QString& prompt, const QString& defaultInput, bool isPassword, QString& value);
