// Shows the SQL editor frame with a syntax error marked and the completion
// list open, and writes a picture of the whole screen; run by hand on an X
// server to look at it:
//   xvfb-run -a build/bin/editorshot /tmp/editor.png
#include "components/bksqlite3db.h"
#include "editor/sqleditorframe.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("editor.png");
    LoadSyntaxerLibrary();
    QTemporaryDir dir;
    TBkSqlite3DB db;
    db.SetDatabase(dir.filePath(QStringLiteral("shot.db")));
    db.Open();
    for (const char* sql : {"create table Album(AlbumId integer primary key, Title text, ArtistId integer)",
                            "create table Artist(ArtistId integer primary key, Name text)",
                            "create table Track(TrackId integer primary key, Name text, AlbumId integer)",
                            "create view AlbumTitles as select Title from Album"})
        db.SQLite3_ExecSQL(QString::fromUtf8(sql));

    TSQLEditorFrame frame;
    frame.SetDatabase(&db);
    frame.setWindowTitle(QStringLiteral("SQL editor frame"));
    frame.resize(760, 420);
    frame.move(20, 20);
    frame.show();
    frame.activateWindow();
    if (!QTest::qWaitForWindowActive(&frame)) return 1;
    QsciScintilla* edit = frame.seSql();
    edit->setText(QStringLiteral("-- 专辑 and their artists 😀\nSELECT a.Title, r.Name\n  FRM Album a JOIN "
                                 "Artist r ON r.ArtistId = a.ArtistId;\n\nSELECT * FROM "));
    edit->setFocus();
    edit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    frame.RunSyntaxCheck();
    QTest::keyClicks(edit, QStringLiteral("Al"));
    QTest::qWait(300);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    return shot.save(out) ? 0 : 1;
}
