/*
 * Draws a byte array as offsets, hex pairs and characters, and edits it by keyboard, mouse and
 * clipboard. Edits run through ReplaceBytes, which records a step in fUndo and calls Apply to
 * change fData, adjust the scroll bars and emit Changed. Undo and Redo replay those steps through
 * Apply alone, and a second typed hex digit may amend the latest step. The selection is the span
 * between fAnchor and fCaret. Steps below fUndoPos can be undone and the rest redone, so both must
 * change together.
 */
#include "dba/hexeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

// Copy stores the raw bytes under this type beside the hex text, and Paste prefers it to any text.
const QString kBytesMime = QStringLiteral("application/octet-stream");

// "01 A2 FF" (blanks optional) as bytes; false when the text is not hex pairs.
bool ParseHexText(const QString& text, QByteArray& bytes) {
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    // Blank text is refused as well, so Paste takes it as characters. "01 A2 FF" leaves six digits
    // and gives three bytes; "123" has an odd count and fails.
    if (digits.isEmpty() || digits.size() % 2 != 0) return false;
    // fromHex skips characters that are not hex digits, so they have to be rejected first: "xy12"
    // would otherwise pass as the single byte 12.
    for (QChar c : digits)
        if (!isxdigit(c.toLatin1())) return false;
    bytes = QByteArray::fromHex(digits.toLatin1());
    return true;
}

} // namespace

THexEditor::THexEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    // Columns are placed in multiples of the width of "0", which only lines up in a fixed-pitch
    // font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    UpdateScrollBars();
}

void THexEditor::SetData(const QByteArray& data) {
    fData = data;
    fCaret = fAnchor = 0;
    fLowNibble = false;
    // The recorded steps hold positions in the old content and would splice the new data at the
    // wrong places.
    fUndo.clear();
    fUndoPos = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void THexEditor::SetReadOnly(bool value) {
    fReadOnly = value;
    viewport()->update();
}

void THexEditor::SetInsertMode(bool value) {
    fInsertMode = value;
    viewport()->update();
}

// Clamps pos, so the key handlers may pass values below 0 or beyond the end. The size itself is
// valid: there the caret stands behind the last byte. With extendSelection the anchor stays, and
// the selection grows or shrinks from it.
void THexEditor::SetCaretPos(qsizetype pos, bool extendSelection) {
    fCaret = qBound<qsizetype>(0, pos, fData.size());
    if (!extendSelection) fAnchor = fCaret;
    fLowNibble = false;
    EnsureCaretVisible();
    viewport()->update();
}

// The caret goes to end, and start may be the larger of the two because SelStart and SelEnd sort
// them. Unlike SetCaretPos this does not scroll, so SelectAll leaves the view where it is.
void THexEditor::Select(qsizetype start, qsizetype end) {
    fAnchor = qBound<qsizetype>(0, start, fData.size());
    fCaret = qBound<qsizetype>(0, end, fData.size());
    fLowNibble = false;
    viewport()->update();
}

bool THexEditor::CanPaste() const {
    if (fReadOnly) return false;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && (mime->hasFormat(kBytesMime) || mime->hasText());
}

// Changes the data without touching the undo list, the caret or the read-only flag; callers take
// care of those. Changed is emitted before they place the caret.
void THexEditor::Apply(qsizetype pos, qsizetype count, const QByteArray& bytes) {
    fData.replace(pos, count, bytes);
    UpdateScrollBars();
    viewport()->update();
    emit Changed();
}

void THexEditor::ReplaceBytes(qsizetype pos, qsizetype count, const QByteArray& bytes) {
    if (fReadOnly) return;
    // The position is clamped first, since the limit of count depends on it: with 10 bytes, pos 8
    // and count 5 replace only the last 2.
    pos = qBound<qsizetype>(0, pos, fData.size());
    count = qBound<qsizetype>(0, count, fData.size() - pos);
    if (count == 0 && bytes.isEmpty()) return;
    // A new edit drops the steps that could still be redone, because their positions no longer fit
    // the data.
    fUndo.resize(fUndoPos);
    // The old bytes have to be saved before Apply overwrites them.
    fUndo.push_back({pos, fData.mid(pos, count), bytes});
    ++fUndoPos;
    Apply(pos, count, bytes);
    fCaret = fAnchor = pos + bytes.size();
    EnsureCaretVisible();
}

void THexEditor::Undo() {
    if (!CanUndo() || fReadOnly) return;
    const TEdit& edit = fUndo[--fUndoPos];
    // The inserted bytes now stand at edit.pos, so their length is what gets cut out. The restored
    // bytes end up selected: 3 bytes put back at 4 give the selection [4, 7).
    Apply(edit.pos, edit.inserted.size(), edit.removed);
    fAnchor = edit.pos;
    fCaret = edit.pos + edit.removed.size();
    fLowNibble = false;
    EnsureCaretVisible();
}

void THexEditor::Redo() {
    if (!CanRedo() || fReadOnly) return;
    const TEdit& edit = fUndo[fUndoPos++];
    Apply(edit.pos, edit.removed.size(), edit.inserted);
    fCaret = fAnchor = edit.pos + edit.inserted.size();
    fLowNibble = false;
    EnsureCaretVisible();
}

void THexEditor::Copy() {
    if (!HasSelection()) return;
    const QByteArray bytes = fData.mid(SelStart(), SelEnd() - SelStart());
    // The clipboard takes ownership of this object. The text form, such as "01 A2 FF", is what
    // ParseHexText reads back.
    auto* mime = new QMimeData;
    mime->setData(kBytesMime, bytes);
    mime->setText(QString::fromLatin1(bytes.toHex(' ').toUpper()));
    QApplication::clipboard()->setMimeData(mime);
}

void THexEditor::Cut() {
    if (!CanCut()) return;
    // Copy has to run first, as the deletion collapses the selection.
    Copy();
    DeleteSelection();
}

void THexEditor::Paste() {
    if (!CanPaste()) return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QByteArray bytes;
    // Raw bytes win, then text made of hex pairs, then the text as UTF-8. So "face" is pasted as
    // the two bytes FA CE, but "faces" as five characters.
    if (mime->hasFormat(kBytesMime))
        bytes = mime->data(kBytesMime);
    else if (!ParseHexText(mime->text(), bytes))
        bytes = mime->text().toUtf8();
    // A selection is replaced in both modes. Without one, overwrite mode replaces as many bytes as
    // it pastes, and ReplaceBytes cuts that count at the end: 5 bytes pasted at 8 of 10 leave 13.
    if (HasSelection())
        ReplaceBytes(SelStart(), SelEnd() - SelStart(), bytes);
    else
        ReplaceBytes(fCaret, fInsertMode ? 0 : bytes.size(), bytes);
}

void THexEditor::DeleteSelection() {
    if (fReadOnly || !HasSelection()) return;
    const qsizetype start = SelStart();
    ReplaceBytes(start, SelEnd() - start, QByteArray());
}

void THexEditor::SelectAll() {
    Select(0, fData.size());
}

// ---------------------------------------------------------------------------
// Typing

void THexEditor::TypeNibble(int value) {
    // The caller has to rule out read-only mode, since the second digit may call Apply directly,
    // which does not check it. The value must lie in 0 to 15.
    if (HasSelection()) {
        DeleteSelection();
        fLowNibble = false;
    }
    const qsizetype pos = fCaret;
    // The first digit sets the high half. In overwrite mode A typed over 3C gives AC; in insert
    // mode or at the end a new byte A0 appears.
    if (!fLowNibble) {
        const bool insert = fInsertMode || pos >= fData.size();
        const char low = insert ? char(0) : char(fData.at(pos) & 0x0F);
        ReplaceBytes(pos, insert ? 0 : 1, QByteArray(1, char((value << 4) | low)));
        // ReplaceBytes moved the caret behind the byte, but the second digit still belongs to this
        // one.
        fCaret = fAnchor = pos;
        fLowNibble = true;
    } else {
        // The second digit completes the byte the first one began: one step.
        const QByteArray byte(1, char((fData.at(pos) & 0xF0) | value));
        // Only the newest step, with nothing left to redo, may be amended. Typing A5 over 3C then
        // stays one step that removes 3C and inserts A5, so a single undo brings 3C back.
        if (fUndoPos > 0 && fUndoPos == fUndo.size() && fUndo.back().pos == pos &&
            fUndo.back().inserted.size() == 1) {
            fUndo.back().inserted = byte;
            Apply(pos, 1, byte);
        } else {
            ReplaceBytes(pos, 1, byte);
        }
        fCaret = fAnchor = pos + 1;
        fLowNibble = false;
    }
    EnsureCaretVisible();
    viewport()->update();
}

// Typing over a selection records two undo steps, the deletion and then the character. At the end
// of the data overwrite mode has nothing to replace and appends.
void THexEditor::TypeCharacter(char c) {
    if (HasSelection()) DeleteSelection();
    ReplaceBytes(fCaret, fInsertMode || fCaret >= fData.size() ? 0 : 1, QByteArray(1, c));
}

void THexEditor::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->matches(QKeySequence::Undo)) return Undo();
    if (event->matches(QKeySequence::Redo)) return Redo();
    if (event->matches(QKeySequence::Copy)) return Copy();
    if (event->matches(QKeySequence::Cut)) return Cut();
    if (event->matches(QKeySequence::Paste)) return Paste();
    if (event->matches(QKeySequence::SelectAll)) return SelectAll();
    // One row is taken off for the ruler, and at least one remains, so the page keys move even in
    // a very low window.
    const int rowsPerPage = qMax(1, viewport()->height() / RowHeight() - 1);
    switch (event->key()) {
    case Qt::Key_Left:
        return SetCaretPos(fCaret - 1, shift);
    case Qt::Key_Right:
        return SetCaretPos(fCaret + 1, shift);
    case Qt::Key_Up:
        return SetCaretPos(fCaret - kBytesPerRow, shift);
    case Qt::Key_Down:
        return SetCaretPos(fCaret + kBytesPerRow, shift);
    case Qt::Key_PageUp:
        return SetCaretPos(fCaret - kBytesPerRow * rowsPerPage, shift);
    case Qt::Key_PageDown:
        return SetCaretPos(fCaret + kBytesPerRow * rowsPerPage, shift);
    case Qt::Key_Home:
        return SetCaretPos(event->modifiers() & Qt::ControlModifier ? 0 : fCaret - fCaret % kBytesPerRow,
                           shift);
    // Without Ctrl the caret goes onto the last byte of the row, not behind it: from 20 to 31. In
    // a short last row it stops at the data size.
    case Qt::Key_End:
        return SetCaretPos(event->modifiers() & Qt::ControlModifier
                               ? fData.size()
                               : qMin(fData.size(), fCaret - fCaret % kBytesPerRow + kBytesPerRow - 1),
                           shift);
    case Qt::Key_Tab:
        fInText = !fInText;
        fLowNibble = false;
        viewport()->update();
        return;
    case Qt::Key_Insert:
        return SetInsertMode(!fInsertMode);
    case Qt::Key_Backspace:
        if (fReadOnly) return;
        if (HasSelection()) return DeleteSelection();
        if (fCaret > 0) ReplaceBytes(fCaret - 1, 1, QByteArray());
        return;
    case Qt::Key_Delete:
        if (fReadOnly) return;
        if (HasSelection()) return DeleteSelection();
        if (fCaret < fData.size()) {
            ReplaceBytes(fCaret, 1, QByteArray());
            fCaret = fAnchor = qMin(fCaret, fData.size());
        }
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Keys that give no single character, or come with Ctrl or Alt, go on to the base class, as
    // does all typing in read-only mode.
    if (fReadOnly || text.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const QChar c = text.at(0);
    if (fInText) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) TypeCharacter(char(c.unicode()));
        return;
    }
    bool ok = false;
    const int value = QString(c).toInt(&ok, 16);
    if (ok) TypeNibble(value);
}

// ---------------------------------------------------------------------------
// Layout and painting

int THexEditor::RowHeight() const {
    return fontMetrics().height();
}

int THexEditor::CharWidth() const {
    return fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

// Offset column "0x00000000" and two blanks, then 3 characters a byte.
int THexEditor::HexColumnX(int column) const {
    // With 16 bytes a row the hex pairs fill character cells 12 to 59, and the text column begins
    // at cell 61.
    return CharWidth() * (12 + column * 3) - horizontalScrollBar()->value();
}

int THexEditor::TextColumnX(int column) const {
    return CharWidth() * (12 + kBytesPerRow * 3 + 1 + column) - horizontalScrollBar()->value();
}

void THexEditor::UpdateScrollBars() {
    // The extra row gives the caret a place behind a full last row: 32 bytes count as 3 rows.
    const qsizetype rows = fData.size() / kBytesPerRow + 1;
    const int visible = qMax(1, viewport()->height() / qMax(1, RowHeight()) - 1);
    verticalScrollBar()->setRange(0, int(qMax<qsizetype>(0, qMin<qsizetype>(rows - visible, INT_MAX))));
    verticalScrollBar()->setPageStep(visible);
    const int width = CharWidth() * (12 + kBytesPerRow * 4 + 2);
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// Scrolls just far enough: with 10 visible rows from row 0, caret row 12 sets the bar to 3, so
// rows 3 to 12 show. Moving up puts the caret row on top.
void THexEditor::EnsureCaretVisible() {
    const qsizetype row = fCaret / kBytesPerRow;
    const int visible = qMax(1, viewport()->height() / RowHeight() - 1);
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + visible)
        bar->setValue(int(row - visible + 1));
}

void THexEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The caret and the dotted frame are painted only with focus, so gaining or losing it needs a
// repaint.
void THexEditor::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void THexEditor::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void THexEditor::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    painter.setFont(font());
    const int rowHeight = RowHeight();
    const int ascent = fontMetrics().ascent();
    const int cw = CharWidth();

    // The ruler.
    painter.fillRect(QRect(0, 0, viewport()->width(), rowHeight), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::ButtonText));
    for (int c = 0; c < kBytesPerRow; ++c) {
        painter.drawText(HexColumnX(c), ascent,
                         QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper());
        painter.drawText(TextColumnX(c), ascent, QString::number(c, 16).toUpper());
    }

    const qsizetype firstRow = verticalScrollBar()->value();
    // The ruler takes the first row, so the last one drawn here may be cut off: at height 210 and
    // row height 20, the tenth row starts at 200.
    const int visibleRows = viewport()->height() / rowHeight;
    const qsizetype selStart = SelStart(), selEnd = SelEnd();
    const QColor highlight = pal.color(QPalette::Highlight);
    for (int r = 0; r < visibleRows; ++r) {
        const qsizetype row = firstRow + r;
        const qsizetype rowStart = row * kBytesPerRow;
        // A row that starts exactly at the data size is still drawn, because the caret can stand
        // there.
        if (rowStart > fData.size()) break;
        const int y = (r + 1) * rowHeight;
        painter.setPen(pal.color(QPalette::PlaceholderText));
        painter.drawText(-horizontalScrollBar()->value(), y + ascent,
                         QStringLiteral("0x%1")
                             .arg(rowStart, 8, 16, QLatin1Char('0'))
                             .toUpper()
                             .replace(QLatin1String("0X"), QLatin1String("0x")));
        for (int c = 0; c < kBytesPerRow; ++c) {
            const qsizetype pos = rowStart + c;
            // This comes before the end check below, since the caret behind the last byte has no
            // byte to paint.
            if (pos == fCaret && hasFocus()) {
                const int x = fInText ? TextColumnX(c) : HexColumnX(c) + (fLowNibble ? cw : 0);
                const QRect caret(x, y, fInsertMode ? 2 : cw, rowHeight);
                painter.fillRect(caret, pal.color(QPalette::Text));
            }
            if (pos >= fData.size()) break;
            const bool selected = pos >= selStart && pos < selEnd;
            if (selected) {
                painter.fillRect(QRect(HexColumnX(c), y, cw * 2, rowHeight), highlight);
                painter.fillRect(QRect(TextColumnX(c), y, cw, rowHeight), highlight);
            }
            painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
            const auto byte = static_cast<unsigned char>(fData.at(pos));
            painter.drawText(HexColumnX(c), y + ascent,
                             QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
            painter.drawText(TextColumnX(c), y + ascent,
                             QString(byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar(u'.')));
        }
    }
    if (hasFocus()) {
        painter.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

// Inverts the layout of paintEvent. In the hex part half a cell is added before dividing, so the
// second half of the blank after a pair already counts for the next byte: with cells 8 wide,
// offset 19 hits byte 0 and offset 20 byte 1.
qsizetype THexEditor::PosAt(const QPoint& point, bool* inText) const {
    const qsizetype row = verticalScrollBar()->value() + qMax(0, point.y() / RowHeight() - 1);
    const int cw = CharWidth();
    int column;
    *inText = point.x() >= TextColumnX(0) - cw / 2;
    if (*inText)
        column = (point.x() - TextColumnX(0)) / cw;
    else
        column = (point.x() - HexColumnX(0) + cw / 2) / (cw * 3);
    column = qBound(0, column, kBytesPerRow - 1);
    return qMin(fData.size(), row * kBytesPerRow + column);
}

void THexEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    bool inText = false;
    const qsizetype pos = PosAt(event->position().toPoint(), &inText);
    fInText = inText;
    SetCaretPos(pos, event->modifiers() & Qt::ShiftModifier);
}

void THexEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    bool inText = false;
    // The column under the mouse is ignored, so a drag across both columns keeps typing in the one
    // where it began.
    SetCaretPos(PosAt(event->position().toPoint(), &inText), true);
}
