// A one-line edit that shows its hint in grey while it is empty and does not
// have the focus (the plain line edit keeps its placeholder while focused).
#pragma once

#include <QLineEdit>

class TTntHintEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TTntHintEdit(QWidget* parent = nullptr);

    // The grey text; it is the edit's placeholder text, so that translating
    // the window translates it too.
    QString Hint() const { return placeholderText(); }
    void SetHint(const QString& value) { setPlaceholderText(value); }

    // True when the hint is drawn at the next paint.
    bool HintShown() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The placeholder's colour: the palette's grey text, or transparent
    // while the edit has the focus.
    void UpdateHintColour();

    QColor fHintColour;
};
