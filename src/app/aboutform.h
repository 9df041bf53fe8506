// The about box: a scrolling credits text with the program's file version and
// the engine's version, the home-page address and "OK".
#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QTimer;

// One line of the scrolling text and how it is drawn.
struct TAboutLine {
    enum TStyle { lsTitle, lsVersion, lsHeading, lsNormal, lsSpacer };
    TStyle Style = lsNormal;
    QString Text;
};

// The scrolling text panel: it moves up one pixel every ScrollDelay
// milliseconds and waits PauseDelay milliseconds before it starts again.
class TScrollText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollDelay = 30;
    static constexpr int kPauseDelay = 1000;
    static constexpr int kRowPitch = 21;

    explicit TScrollText(QWidget* parent = nullptr);
    void SetLines(const QList<TAboutLine>& lines);
    const QList<TAboutLine>& Lines() const { return fLines; }
    // Starts again from the bottom edge.
    void Restart();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Step();

    QList<TAboutLine> fLines;
    QTimer* fTimer;
    int fOffset = 0;
};

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    static QString HomePage();

    explicit TAboutForm(QWidget* parent = nullptr);

    // The engine's version text, "Unknown" when the engine library does not load.
    static QString GetSqliteLibVersion();
    // The lines of the scrolling text.
    static QList<TAboutLine> AboutLines(const QString& fileVersion, const QString& engineVersion, int year);

    TScrollText* ScrollText() const { return fScrollText; }

private:
    TScrollText* fScrollText;
    QLabel* lblUrl;
};
