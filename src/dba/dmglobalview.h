// The window side of the program-wide data module: the image lists of the
// explorer tree (and the extract window) and of the SQL windows, and the
// content style of the data grids, which follows the configured grid font.
// The core side (type mapper, SQL monitor, highlighting rules) is TdmGlobal.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

class TdmGlobal;

class TdmGlobalView : public QObject {
    Q_OBJECT
public:
    // Becomes the program-wide instance; follows TdmGlobal's option refreshes
    // when a data module exists.
    explicit TdmGlobalView(QObject* owner = nullptr);
    ~TdmGlobalView() override;

    // The node kinds of the explorer, by the image numbers the node objects
    // answer (0 to 33).
    const QList<QIcon>& ilExtract() const { return fExtract; }
    // The images of the SQL windows.
    const QList<QIcon>& ilSql() const { return fSql; }
    // The image of a number, a null icon outside the list.
    static QIcon ExtractImage(int index);

    // Content style of the data grids: the configured grid font and its colour.
    QFont stylContentFont() const { return fContentFont; }
    QColor stylContentColor() const { return fContentColor; }

    // Copies the configured grid font and colour into the content style.
    void RefreshConfig();
    // Follows the option refreshes of the data module that lives now, when
    // it is not the one followed so far, starting from its options.
    void FollowDataModule();

signals:
    void ContentStyleChanged();

private:
    QList<QIcon> fExtract;
    QList<QIcon> fSql;
    QFont fContentFont;
    QColor fContentColor;
    QPointer<TdmGlobal> fModule;
};

// The program-wide instance; created on first use when none exists.
TdmGlobalView* dmGlobalView();
