// A hex editor for the bytes of a BLOB: 16 bytes a row, a ruler, the offset
// column in hexadecimal with the prefix "0x", the bytes in hex and as
// characters. Typing a hex digit in insert mode inserts a byte (its second
// digit completes it); in overwrite mode it replaces the nibble under the
// caret. Edits can be undone step by step; only the visible rows are painted,
// so large BLOBs stay cheap.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

#include <vector>

class THexEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit THexEditor(QWidget* parent = nullptr);

    static constexpr int kBytesPerRow = 16;

    const QByteArray& Data() const { return fData; }
    // Replaces the content; clears the selection and the undo history. Emits
    // no change notification.
    void SetData(const QByteArray& data);
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value);
    bool InsertMode() const { return fInsertMode; }
    void SetInsertMode(bool value);

    // The caret's byte position (from 0, up to the size) and the selection
    // [start, end); an empty selection when start == end.
    qsizetype CaretPos() const { return fCaret; }
    void SetCaretPos(qsizetype pos, bool extendSelection = false);
    qsizetype SelStart() const { return qMin(fAnchor, fCaret); }
    qsizetype SelEnd() const { return qMax(fAnchor, fCaret); }
    bool HasSelection() const { return fAnchor != fCaret; }
    void Select(qsizetype start, qsizetype end);

    bool CanUndo() const { return fUndoPos > 0; }
    bool CanRedo() const { return fUndoPos < fUndo.size(); }
    bool CanCut() const { return !fReadOnly && HasSelection(); }
    bool CanCopy() const { return HasSelection(); }
    bool CanPaste() const;

    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelection();
    void SelectAll();
    // Replaces count bytes at pos with the bytes (one undo step).
    void ReplaceBytes(qsizetype pos, qsizetype count, const QByteArray& bytes);

signals:
    // Every edit of the content (typing, clipboard, undo, redo).
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TEdit {
        qsizetype pos;
        QByteArray removed;
        QByteArray inserted;
    };
    void Apply(qsizetype pos, qsizetype count, const QByteArray& bytes);
    void TypeNibble(int value);
    void TypeCharacter(char c);
    void UpdateScrollBars();
    void EnsureCaretVisible();
    qsizetype PosAt(const QPoint& point, bool* inText) const;
    int RowHeight() const;
    int CharWidth() const;
    int HexColumnX(int column) const;
    int TextColumnX(int column) const;

    QByteArray fData;
    qsizetype fCaret = 0;
    qsizetype fAnchor = 0;
    bool fLowNibble = false; // the caret stands on the byte's second digit
    bool fInText = false;    // typing goes to the character column
    bool fReadOnly = false;
    bool fInsertMode = true;
    std::vector<TEdit> fUndo;
    std::size_t fUndoPos = 0;
};
