#pragma once

#include <QProxyStyle>

// The desktop's style with room around every push button's caption: the
// caption's width plus about a character's width on each side, in both
// languages and at any scale, so that no caption touches its button's edges.
class ButtonMarginStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override;

    // The room on each side of a caption in the given font's units.
    static int sideMargin(const QFontMetrics &metrics);
};
