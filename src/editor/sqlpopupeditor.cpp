/*
 * Registers a factory that builds a bare QScintilla SQL editor for the grids' popup and hands it
 * over as a widget with two text accessors.
 */
#include "sqlpopupeditor.h"

#include "ui/colpopup.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

void InstallSqlTextPopupEditor() {
    SetSqlTextEditorFactory([](QWidget* parent, QObject*) {
        auto* edit = new QsciScintilla(parent);
        edit->setUtf8(true);
        edit->setLexer(new QsciLexerSQL(edit));
        edit->setFrameShape(QFrame::NoFrame);
        edit->setWrapMode(QsciScintilla::WrapNone);
        edit->setMarginWidth(1, 0);
        edit->setAutoCompletionSource(QsciScintilla::AcsNone);
        TSqlTextEditor editor;
        editor.widget = edit;
        // Both accessors hold the plain widget pointer, so they must not be called after the
        // widget is destroyed.
        editor.text = [edit] { return edit->text(); };
        editor.setText = [edit](const QString& text) { edit->setText(text); };
        return editor;
    });
}
