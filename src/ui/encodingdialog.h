// File dialogs with a "Text Encoding:" row: the SQL editors load and save
// scripts with them. The open dialog guesses the encoding of each file the
// user selects; the choice can then be changed by hand.
#pragma once

#include <QFileDialog>

class QComboBox;
class QLabel;

// The list shows "ANSI", "Unicode", "Unicode big endian", "UTF-8" in this
// order: the index is the value.
enum TDlgEncoding { teAnsi, teUnicode, teUnicodeEndian, teUtf8 };

class TBkEncodingOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TBkEncodingOpenDialog(QWidget* parent = nullptr);

    TDlgEncoding Encoding() const { return fEncoding; }
    void SetEncoding(TDlgEncoding value);
    // Runs the dialog; true when a file was chosen.
    bool Execute();

    QLabel* EncodingLabel() const { return fEncodingLabel; }
    QComboBox* EncodingCb() const { return fEncodingCb; }

    // The list entry for a charset name of the detector: UTF-8, UTF-16LE,
    // UTF-16BE (any case); anything else, the empty name too, is ANSI.
    static TDlgEncoding EncodingOfCharset(const QString& charset);

    // What a change of the selection does: a file (not a folder) has its
    // encoding guessed, and the list follows.
    void SelectionChanged(const QString& path);

private:
    TDlgEncoding fEncoding = teAnsi;
    QLabel* fEncodingLabel = nullptr;
    QComboBox* fEncodingCb = nullptr;
};

class TBkEncodingSaveDialog : public TBkEncodingOpenDialog {
    Q_OBJECT
public:
    explicit TBkEncodingSaveDialog(QWidget* parent = nullptr);
};
