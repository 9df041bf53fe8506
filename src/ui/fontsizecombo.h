// An editable combo box that lists the point sizes of one font and holds the
// chosen size as its text.
#pragma once

#include <QComboBox>

class TBkFontSizeCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontSize READ FontSize WRITE SetFontSize)
public:
    // The sizes listed for a scalable font.
    static const QList<int>& StandardSizes();

    explicit TBkFontSizeCombo(QWidget* parent = nullptr);

    QString FontName() const { return fFontName; }
    // Stores the name and rebuilds the list.
    void SetFontName(const QString& name);
    // The text as an integer; raises EConvertError when it is none.
    int FontSize() const;
    void SetFontSize(int size);

private:
    void BuildList();

    QString fFontName;
};
