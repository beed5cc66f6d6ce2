/*
 * Widens push buttons to the caption width plus one side margin on each side. Other element types
 * pass through unchanged, as do sizes the base style already makes wider.
 */
#include "app/gui_button_margins.h"

#include <QStyleOption>

QSize ButtonMarginStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                                          const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    if (type == CT_PushButton && option) {
        const int wanted = contents.width() + 2 * sideMargin(option->fontMetrics);
        size.setWidth(std::max(size.width(), wanted));
    }
    return size;
}

int ButtonMarginStyle::sideMargin(const QFontMetrics &metrics)
{
    // With an 'M' 10 wide this gives 14, so a caption 60 wide asks for at least 88.
    return metrics.horizontalAdvance(QLatin1Char('M')) + 4;
}
