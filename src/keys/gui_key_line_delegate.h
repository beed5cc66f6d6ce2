#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

// Where the parts of one key line go in a row of the given width: the
// identifier always whole at the right edge, the rest of the line before it,
// cut with an ellipsis where it does not fit. The item's text stays the whole
// line (the clipboard and the selection rely on it).
struct KeyLineLayout {
    QString rest; // the line before the identifier, elided to restRect
    QRect restRect;
    QString identifier; // the last 16 characters of the line
    QRect identifierRect;
};

KeyLineLayout LayOutKeyLine(const QString &line, const QFontMetrics &metrics, const QRect &row);

// Draws each row of the key list as laid out above.
class KeyLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // True on the rows of keys under a warning: their identifier is drawn in
    // red after a warning sign.
    static constexpr int WarnedRole = Qt::UserRole + 1;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
