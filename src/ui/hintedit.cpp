/*
 * Hides the placeholder on focus by making its colour transparent, and restores the saved colour
 * when the focus leaves.
 */
#include "hintedit.h"

#include <QFocusEvent>

TTntHintEdit::TTntHintEdit(QWidget* parent) : QLineEdit(parent) {
    // Read before any focus change: UpdateHintColour later overwrites this palette role, so the
    // grey could not be recovered from it.
    fHintColour = palette().color(QPalette::PlaceholderText);
}

bool TTntHintEdit::HintShown() const {
    return !Hint().isEmpty() && text().isEmpty() && !hasFocus();
}

void TTntHintEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    UpdateHintColour();
}

void TTntHintEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    UpdateHintColour();
}

// The placeholder text itself stays, so that a language switch finds it.
void TTntHintEdit::UpdateHintColour() {
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, hasFocus() ? QColor(Qt::transparent) : fHintColour);
    setPalette(p);
}
