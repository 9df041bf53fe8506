/*
 * Chooses an editor kind for a field type and implements the delegate that paints and edits cells
 * of that kind. In an editing round, createEditor builds the widget, setEditorData fills it and
 * remembers the loaded value as a property on the widget, and setModelData compares against that
 * property before writing. Cells with a button skip this round: createEditor returns null for
 * them, and a click on the button emits ButtonClicked instead.
 */
#include "dba/griddelegates.h"

#include "components/datasetmodel.h"
#include "lib/gettext.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Name of the dynamic property that carries the loaded value from setEditorData to setModelData.
// It lives on the editor, so one delegate can serve several open editors.
const char* const kOriginal = "originalValue";

// Trusts the model's IsNullRole when it is supplied. For a model without that role, an invalid
// edit value counts as NULL.
bool IsNullCell(const QModelIndex& index) {
    const QVariant isNull = index.data(TDatasetModel::IsNullRole);
    return isNull.isValid() ? isNull.toBool() : !index.data(Qt::EditRole).isValid();
}

} // namespace

// Only date-time, text and BLOB fields have an editable kind of their own. The other listed types
// differ only when read-only: ftInteger gives gekIntView there and gekDefault in an editable grid.
TGridEditorKind GridEditorKind(TFieldType type, bool readOnly) {
    switch (type) {
    case ftDateTime:
    case ftTimeStamp:
        return readOnly ? gekDateTimeView : gekDateTime;
    case ftDate:
        return readOnly ? gekDateView : gekDefault;
    case ftTime:
        return readOnly ? gekTimeView : gekDefault;
    case ftCurrency:
        return readOnly ? gekCurrencyView : gekDefault;
    case ftBoolean:
        return readOnly ? gekBoolView : gekDefault;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftByte:
        return readOnly ? gekIntView : gekDefault;
    case ftFloat:
        return readOnly ? gekFloatView : gekDefault;
    case ftWideString:
    case ftGuid:
        return readOnly ? gekTextView : gekText;
    case ftBlob:
    case ftGraphic:
    case ftWideMemo:
        return readOnly ? gekBlobView : gekBlob;
    default:
        return gekDefault;
    }
}

TGridEditorDelegate::TGridEditorDelegate(TGridEditorKind kind, QObject* parent)
    : QStyledItemDelegate(parent), fKind(kind) {}

bool TGridEditorDelegate::ReadOnly() const {
    // Depends on the order of TGridEditorKind: every view kind stands at or after gekBlobView and
    // every editable kind before it. A new kind must be inserted on the proper side.
    return fKind >= gekBlobView;
}

// The side is the cell height, at most 20, centred vertically. A cell at 0,0 that is 100 wide and
// 30 high gives side 20, left 99 - 20 + 1 = 80 and top 5, so the button spans x 80 to 99.
QRect TGridEditorDelegate::ButtonRect(const QRect& cell) {
    const int side = qMin(cell.height(), 20);
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

QString TGridEditorDelegate::PlaceholderText(const QModelIndex& index) {
    if (IsNullCell(index)) return Tr("(NULL)");
    const QVariant raw = index.data(TDatasetModel::RawValueRole);
    // All three conditions are needed: an empty value whose storage class is not BLOB, such as an
    // empty text, must not be labelled a BLOB.
    if (raw.typeId() == QMetaType::QByteArray && raw.toByteArray().isEmpty() &&
        index.data(TDatasetModel::StorageClassRole).toInt() == sclBlob)
        return Tr("(empty BLOB)");
    return QString();
}

// Picks one of four ways to draw the content, with the placeholder first, so a NULL boolean shows
// "(NULL)" and not an unchecked box. The button is added on top afterwards.
void TGridEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString placeholder = PlaceholderText(index);
    QRect textRect = opt.rect;
    // Ends the text just left of the button, so long values do not run beneath it.
    if (HasButton()) textRect.setRight(ButtonRect(opt.rect).left() - 1);
    if (!placeholder.isEmpty()) {
        // With the text removed, the style still draws the background, selection and focus. The
        // placeholder is then painted over that in its own font and colour.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // The view uses the same painter for other cells, so the italic font and the pen must not
        // leak out of this branch.
        painter->save();
        QFont font = opt.font;
        font.setItalic(true);
        painter->setFont(font);
        painter->setPen(opt.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(textRect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, placeholder);
        painter->restore();
    } else if (fKind == gekBoolView) {
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QStyleOptionButton box;
        box.state = QStyle::State_ReadOnly |
                    (index.data(Qt::EditRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, opt.widget);
        box.rect = QRect(opt.rect.center().x() - side / 2, opt.rect.center().y() - side / 2, side, side);
        style->drawControl(QStyle::CE_CheckBox, &box, painter, opt.widget);
    } else if (HasButton()) {
        // The base class prepares its own copy of the option, so the narrower rectangle has to go
        // in through the option passed to it.
        QStyleOptionViewItem textOpt(option);
        textOpt.rect = textRect;
        QStyledItemDelegate::paint(painter, textOpt, index);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // Must come after the content, because the placeholder branch paints the full cell background
    // and would cover the button.
    if (HasButton()) {
        QStyleOptionButton button;
        button.rect = ButtonRect(opt.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, opt.widget);
    }
}

// Reacts to the release of the left button inside the button's square and consumes the event.
// Everything else goes to the base class, so clicks beside the button still behave as in a normal
// cell.
bool TGridEditorDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (HasButton() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            ButtonRect(option.rect).contains(mouse->position().toPoint())) {
            emit ButtonClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* TGridEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    // BLOB and memo cells are edited in the field editor behind their button.
    if (HasButton()) return nullptr;
    const QVariant value = index.data(Qt::EditRole);
    // The value must really be a date-time. A NULL, or a date held as text, falls through to the
    // line edit, because a QDateTimeEdit cannot show an empty or free-form value.
    if ((fKind == gekDateTime || fKind == gekDateTimeView || fKind == gekDateView || fKind == gekTimeView) &&
        value.typeId() == QMetaType::QDateTime) {
        auto* edit = new QDateTimeEdit(parent);
        edit->setDisplayFormat(fKind == gekDateView   ? QStringLiteral("yyyy-MM-dd")
                               : fKind == gekTimeView ? QStringLiteral("HH:mm:ss")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(!ReadOnly());
        edit->setReadOnly(ReadOnly());
        edit->setObjectName(EditorName());
        // Rows may be inserted or removed while the editor is open. A persistent index follows its
        // cell, where a plain QModelIndex could go stale.
        const QPersistentModelIndex cell(index);
        auto* self = const_cast<TGridEditorDelegate*>(this);
        connect(
            edit, &QDateTimeEdit::dateTimeChanged, self, [self, cell] { emit self->EditingStarted(cell); },
            Qt::SingleShotConnection);
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setReadOnly(ReadOnly());
    edit->setObjectName(EditorName());
    const QPersistentModelIndex cell(index);
    auto* self = const_cast<TGridEditorDelegate*>(this);
    // textEdited is emitted for typing but not for the setText call in setEditorData, so loading
    // the value does not count as an edit. The connection ends after its first signal.
    connect(
        edit, &QLineEdit::textEdited, self, [self, cell] { emit self->EditingStarted(cell); },
        Qt::SingleShotConnection);
    return edit;
}

void TGridEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
        edit->setDateTime(value.toDateTime());
        // Remembers what the widget holds, not the model's value, since the widget may clamp a
        // date to its range. An untouched editor thus still compares equal.
        edit->setProperty(kOriginal, edit->dateTime());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // Raw bytes are not turned into text directly; the model's display form is shown instead.
        const QString text = value.typeId() == QMetaType::QByteArray ? index.data(Qt::DisplayRole).toString()
                                                                     : value.toString();
        edit->setText(text);
        edit->setProperty(kOriginal, text);
    }
}

void TGridEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    if (ReadOnly()) return;
    // An editor the user left as it was writes nothing: NULL stays NULL, ''
    // stays '', and the value keeps its storage class.
    if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
        if (edit->dateTime() != edit->property(kOriginal).toDateTime())
            model->setData(index, edit->dateTime(), Qt::EditRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // Compares contents, so typing something and then restoring it writes nothing either. A
        // NULL loads as an empty text, and leaving it empty keeps it NULL. A changed text goes to
        // the model as a string.
        if (edit->text() != edit->property(kOriginal).toString())
            model->setData(index, edit->text(), Qt::EditRole);
    }
}
