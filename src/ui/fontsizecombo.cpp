#include "fontsizecombo.h"

#include "lib/exception.h"
#include "lib/gettext.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>

const QList<int>& TBkFontSizeCombo::StandardSizes() {
    static const QList<int> sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

TBkFontSizeCombo::TBkFontSizeCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setEditText(QStringLiteral("0"));
}

void TBkFontSizeCombo::SetFontName(const QString& name) {
    fFontName = name;
    BuildList();
}

int TBkFontSizeCombo::FontSize() const {
    bool ok = false;
    const int size = currentText().trimmed().toInt(&ok);
    if (!ok) throw Exception(Tr("'%1' is not a valid integer value").arg(currentText()));
    return size;
}

void TBkFontSizeCombo::SetFontSize(int size) {
    setEditText(QString::number(size));
}

void TBkFontSizeCombo::BuildList() {
    // The family the system gives for the name: the font itself, or what it
    // substitutes for a font that is not installed.
    QFont font(fFontName);
    const QString family = fFontName.isEmpty() ? QString() : QFontInfo(font).family();
    QList<int> sizes;
    if (!family.isEmpty()) {
        if (QFontDatabase::isSmoothlyScalable(family)) {
            sizes = StandardSizes();
        } else {
            // A bitmap font lists the sizes it has.
            for (int size : QFontDatabase::pointSizes(family))
                if (size > 0 && !sizes.contains(size)) sizes << size;
        }
    }
    if (sizes.isEmpty()) {
        // Nothing gathered: the list is left empty and the text unchanged.
        const QString text = currentText();
        clear();
        setEditText(text);
        return;
    }
    std::sort(sizes.begin(), sizes.end());
    clear();
    for (int size : sizes)
        addItem(QString::number(size));
    setCurrentIndex(0);
}
