/*
 * The about box is built once: the constructor composes a list of styled lines, hands it to the
 * scrolling panel and starts it. The panel keeps a single pixel offset; each timer tick raises it
 * and repaints the whole list that much higher. At the end of a pass the ticking stops, and a
 * single-shot timer starts it again after the pause. The version text is fetched by loading the
 * engine, and a failed load costs the dialog nothing but that text.
 */
#include "aboutform.h"
#include "desktop.h"

#include "components/asqlite3db.h"
#include "lib/utils.h"
#include "lib/versioninfo.h"
#include "ui/translate.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// TScrollText

TScrollText::TScrollText(QWidget* parent) : QWidget(parent), fTimer(new QTimer(this)) {
    // The panel fills itself with the Window colour and a painter starts with the WindowText
    // colour, so copying the tooltip pair into these two roles is enough; paintEvent sets no
    // colours.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    setMinimumSize(360, 200);
    connect(fTimer, &QTimer::timeout, this, &TScrollText::Step);
}

void TScrollText::SetLines(const QList<TAboutLine>& lines) {
    fLines = lines;
    update();
}

void TScrollText::Restart() {
    fOffset = 0;
    fTimer->start(kScrollDelay);
    update();
}

void TScrollText::Step() {
    // A pass ends once the offset exceeds the panel height plus all rows. With a height of 200 and
    // the 16 lines of AboutLines the limit is 200 + 21 * 16 = 536, so the tick that reaches 537
    // restarts.
    ++fOffset;
    // When the last line has left the top edge, pause and start again.
    if (fOffset > height() + kRowPitch * static_cast<int>(fLines.size())) {
        fOffset = 0;
        fTimer->stop();
        // Passing this as the context drops the pending restart when the panel is destroyed during
        // the pause.
        QTimer::singleShot(kPauseDelay, this, [this] { fTimer->start(kScrollDelay); });
    }
    update();
}

void TScrollText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // At offset 0 the first line begins exactly at the bottom edge, so the text enters from below.
    // Rows beyond either edge are still drawn and simply clipped.
    int y = height() - fOffset;
    for (const TAboutLine& line : fLines) {
        // Each line starts from a fresh copy of the widget's font, so a title's bold and larger
        // size do not carry over to the next line.
        QFont font = this->font();
        Qt::Alignment align = Qt::AlignHCenter;
        switch (line.Style) {
        case TAboutLine::lsTitle:
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.4);
            break;
        case TAboutLine::lsVersion:
            font.setItalic(true);
            break;
        case TAboutLine::lsHeading:
            font.setBold(true);
            font.setUnderline(true);
            break;
        default:
            break;
        }
        painter.setFont(font);
        painter.drawText(QRect(8, y, width() - 16, kRowPitch), align | Qt::AlignVCenter, line.Text);
        y += kRowPitch;
    }
}

// ---------------------------------------------------------------------------
// TAboutForm

QString TAboutForm::HomePage() {
    return QStringLiteral("https://corvale.example.org/");
}

QString TAboutForm::GetSqliteLibVersion() {
    QString version = Tr("Unknown");
    try {
        TASQLite3DB db;
        if (db.LoadLibs()) version = db.Version();
    } catch (const std::exception&) {
        // no engine: the version stays unknown
    }
    return version;
}

QList<TAboutLine> TAboutForm::AboutLines(const QString& fileVersion, const QString& engineVersion, int year) {
    return {
        {TAboutLine::lsTitle, QStringLiteral("Corvale")},
        {TAboutLine::lsVersion, Tr("Version %1 ").arg(fileVersion)},
        {TAboutLine::lsTitle, Tr("SQLite Library")},
        {TAboutLine::lsVersion, Tr("Version %1 ").arg(engineVersion)},
        {TAboutLine::lsSpacer, QString()},
        {TAboutLine::lsNormal, QStringLiteral("Copyright (C) 2025-%1 Brannock").arg(year)},
        {TAboutLine::lsSpacer, QString()},
        {TAboutLine::lsNormal, HomePage()},
        {TAboutLine::lsSpacer, QString()},
        {TAboutLine::lsNormal, Tr("Support: %1").arg(QStringLiteral("support@corvale.example.org"))},
        {TAboutLine::lsSpacer, QString()},
        {TAboutLine::lsHeading, Tr("Credits:")},
        {TAboutLine::lsNormal, QStringLiteral("SQLite and SQLCipher")},
        {TAboutLine::lsNormal, QStringLiteral("The Qt Project")},
        {TAboutLine::lsNormal, QStringLiteral("ANTLR 2")},
        {TAboutLine::lsNormal, QStringLiteral("ICU and uchardet")},
    };
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    // Captions are set in their source text; TranslateComponent at the end of the constructor
    // turns them into the current language.
    setWindowTitle(QString::fromUtf8(TrNoop("About...")));
    auto* layout = new QVBoxLayout(this);
    fScrollText = new TScrollText(this);
    fScrollText->setObjectName(QStringLiteral("ScrollText"));
    layout->addWidget(fScrollText);
    lblUrl = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(HomePage()), this);
    lblUrl->setObjectName(QStringLiteral("lblUrl"));
    lblUrl->setCursor(Qt::PointingHandCursor);
    lblUrl->setAlignment(Qt::AlignCenter);
    lblUrl->setProperty("noTranslate", true);
    lblUrl->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The label does not open links by itself, so a click comes here and OpenDocument can report a
    // failure.
    connect(lblUrl, &QLabel::linkActivated, this, [](const QString& url) { OpenDocument(url); });
    layout->addWidget(lblUrl);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QString::fromUtf8(TrNoop("OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    fScrollText->SetLines(AboutLines(GetFileVersion(), GetSqliteLibVersion(), QDate::currentDate().year()));
    fScrollText->Restart();
    TranslateComponent(this);
}
