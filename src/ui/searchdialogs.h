// The search and replace dialogs of the SQL editors. The caller sets the
// properties, shows the dialog modally, reads the properties back when it
// closed with OK, and frees it.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(QWidget* parent = nullptr);

    QString SearchText() const;
    void SetSearchText(const QString& value);
    // The first ten entries of the history, one per line ("\r\n" between).
    QString SearchTextHistory() const;
    // Replaces the history with the lines of the text.
    void SetSearchTextHistory(const QString& value);
    bool SearchBackwards() const;
    void SetSearchBackwards(bool value);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool value);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool value);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool value);
    bool SearchInSelectionOnly() const;
    void SetSearchInSelectionOnly(bool value);
    bool SearchRegularExpression() const;
    void SetSearchRegularExpression(bool value);

    QComboBox* cbSearchText() const { return fSearchText; }
    QPushButton* btnOK() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }

    // Closing with OK puts the texts at the top of their histories.
    void accept() override;

    // How many history entries the properties give back.
    static constexpr int kHistoryLength = 10;
    // The history of a combo box: its first ten entries joined by "\r\n".
    static QString HistoryOf(const QComboBox* combo);
    static void SetHistoryOf(QComboBox* combo, const QString& lines);
    // Moves or inserts the combo's text to the top of its list.
    static void RememberText(QComboBox* combo);

protected:
    // The replace dialog puts its own rows below the search text.
    void AddRow(const QString& caption, QComboBox* combo);

private:
    QComboBox* fSearchText = nullptr;
    QCheckBox* fCaseSensitive = nullptr;
    QCheckBox* fWholeWords = nullptr;
    QCheckBox* fFromCursor = nullptr;
    QCheckBox* fSelectedOnly = nullptr;
    QCheckBox* fRegularExpression = nullptr;
    QRadioButton* fForward = nullptr;
    QRadioButton* fBackward = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
    class QGridLayout* fRows = nullptr;
};

class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget* parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& value);
    QString ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString& value);

    QComboBox* cbReplaceText() const { return fReplaceText; }

    void accept() override;

private:
    QComboBox* fReplaceText = nullptr;
};
