#include "keys/gui_key_line_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

constexpr int kIdentifierLength = 16;
// The owner and ordinal number (30 characters): what a row shows of its
// text at least, however narrow the list.
constexpr int kRestCharactersShown = 30;

QString RestOf(const QString &line)
{
    QString rest = line.left(std::max<qsizetype>(0, line.size() - kIdentifierLength));
    while (!rest.isEmpty() && rest.back() == u' ')
        rest.chop(1);
    return rest;
}

int GapWidth(const QFontMetrics &metrics)
{
    return metrics.horizontalAdvance(QStringLiteral("  "));
}

} // namespace

KeyLineLayout LayOutKeyLine(const QString &line, const QFontMetrics &metrics, const QRect &row)
{
    KeyLineLayout layout;
    layout.identifier = line.right(kIdentifierLength);
    const int identifierWidth = std::min(metrics.horizontalAdvance(layout.identifier), row.width());
    layout.identifierRect = QRect(row.right() + 1 - identifierWidth, row.top(), identifierWidth, row.height());
    layout.restRect =
        QRect(row.left(), row.top(), std::max(0, row.width() - identifierWidth - GapWidth(metrics)), row.height());
    layout.rest = metrics.elidedText(RestOf(line), Qt::ElideRight, layout.restRect.width());
    return layout;
}

void KeyLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString line = opt.text;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // A little room at the right edge, as at the left.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(0, 0, -4, 0);
    const KeyLineLayout layout = LayOutKeyLine(line, QFontMetrics(opt.font), textRect);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(layout.restRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.rest);
    if (index.data(WarnedRole).toBool()) {
        QFont bold = opt.font;
        bold.setBold(true);
        painter->setFont(bold);
        if (!(opt.state & QStyle::State_Selected))
            painter->setPen(QColor(0xC0, 0, 0));
        const QString sign = QStringLiteral("\u26A0 ");
        const int signWidth = QFontMetrics(bold).horizontalAdvance(sign);
        const QRect signRect(layout.identifierRect.left() - signWidth, layout.identifierRect.top(), signWidth,
                             layout.identifierRect.height());
        painter->drawText(signRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sign);
    }
    painter->drawText(layout.identifierRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, layout.identifier);
    painter->restore();
}

QSize KeyLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As wide as the line's visible parts, not its padding, so the list only
    // scrolls sideways when even the shortened row would not fit. A long note
    // counts only as far as the list is wide: beyond that it is cut short on
    // screen, rather than pushing every identifier out of view.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString line = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(option.font);
    const int identifier = GapWidth(metrics) + metrics.horizontalAdvance(line.right(kIdentifierLength));
    int rest = metrics.horizontalAdvance(RestOf(line));
    const int padding = std::max(0, size.width() - metrics.horizontalAdvance(line));
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) {
        const int room = view->viewport()->width() - padding - identifier;
        rest = std::min(rest, std::max(room, metrics.horizontalAdvance(QString(kRestCharactersShown, u'x'))));
    }
    size.setWidth(padding + rest + identifier);
    return size;
}
