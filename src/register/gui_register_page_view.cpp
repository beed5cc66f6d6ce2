/*
 * Draws the register viewer's page: a bold italic heading, an optional start mark, each line of
 * the pager's current page and an optional end mark, one line below another, with fields placed in
 * print zones. ZoneWriter keeps the horizontal position for a single line and jumps it to zone
 * boundaries. The voting flag adds a vote column to both the heading and the rows. After each page
 * move, showPage bumps a counter, repaints and, when screen readers are active, sends a model
 * reset and a name change for every shown line. lineRect and linesThatFit give readers and the
 * pager the geometry of those lines.
 */
#include "register/gui_register_page_view.h"

#include "register/gui_register_page_accessible.h"
#include "register/register_printout.h"
#include "texts/load_text.h"

#include <QAccessible>
#include <QPainter>

namespace {

// Plain cyan is hard to read on white; the marks keep its hue.
const QColor kMarkColour(0, 139, 139);
// Zone width in average character widths; the printed report's zones use the same count.
constexpr int kZoneWidth = 14;

// Writes text from x and moves x to the start of the next print zone.
class ZoneWriter {
public:
    ZoneWriter(QPainter &painter, int baseline) : painter_(painter), baseline_(baseline) {}
    void write(const QString &text)
    {
        painter_.drawText(QPointF(x_, baseline_), text);
        x_ += painter_.fontMetrics().horizontalAdvance(text);
    }
    // Example: with a zone of 98 px, x = 34 goes to 98 and x = 98 goes to 196, so a field that
    // fills its zone skips to the next one. The 1e-6 stops a position a hair under a boundary from
    // landing on it. A font with zero average width leaves x unchanged instead of dividing by
    // zero.
    void nextZone()
    {
        const qreal zone = kZoneWidth * painter_.fontMetrics().averageCharWidth();
        if (zone > 0)
            x_ = (std::floor(x_ / zone + 1e-6) + 1) * zone;
    }

private:
    QPainter &painter_;
    int baseline_;
    // Left margin of every line.
    qreal x_ = 4;
};

} // namespace

RegisterPageView::RegisterPageView(const RegisterPager &pager, QWidget *parent) : QWidget(parent), pager_(pager)
{
    // Before anything that may make an interface for this widget.
    static const bool accessible = (QAccessible::installFactory(&RegisterPageAccessibleFactory), true);
    Q_UNUSED(accessible);
    setObjectName("picLogger");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    // The widget is disabled below, so the disabled role needs the white background as well.
    p.setColor(QPalette::Disabled, QPalette::Window, Qt::white);
    setPalette(p);
    QFont f = font();
    f.setPointSizeF(11);
    setFont(f);
    // The surface takes neither focus nor clicks; the scroll bar keeps them.
    setEnabled(false);
}

int RegisterPageView::lineHeight() const
{
    QFont bold = font();
    bold.setBold(true);
    return QFontMetrics(bold).boundingRect(QStringLiteral("Yg")).height();
}

// Example: 300 px tall with 20 px lines gives 15 - 2 = 13. A zero line height gives 1.
int RegisterPageView::linesThatFit() const
{
    const int height = lineHeight();
    return height > 0 ? this->height() / height - 2 : 1;
}

QList<PageLineReading> RegisterPageView::shownLines() const
{
    return ReadPage(pager_, voting);
}

QRect RegisterPageView::lineRect(int index) const
{
    // Below the heading, as paintEvent draws them.
    const int height = lineHeight();
    // Example: with 20 px lines, index 0 spans y 22 to 42, the row right under the heading.
    return QRect(0, 2 + (index + 1) * height, width(), height);
}

void RegisterPageView::showPage()
{
    // Incremented before the notifications, so a reader handling them already sees the new number.
    ++pageNumber_;
    update();
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
    const qsizetype count = shownLines().size();
    // Children are numbered by their position in shownLines, with the marks included.
    for (int i = 0; i < count; ++i) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        renamed.setChild(i);
        QAccessible::updateAccessibility(&renamed);
    }
}

void RegisterPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont f = font();
    f.setBold(true);
    f.setItalic(true);
    painter.setFont(f);
    painter.setPen(Qt::black);
    const int lineHeight = QFontMetrics(f).boundingRect(QStringLiteral("Yg")).height();
    // The 2 px top offset matches the one in lineRect.
    int baseline = painter.fontMetrics().ascent() + 2;

    {
        ZoneWriter heading(painter, baseline);
        heading.write(LoadText(2205));
        heading.nextZone();
        heading.write(LoadText(2206));
        heading.nextZone();
        if (voting) {
            heading.write(LoadText(2207));
            heading.nextZone();
        }
        heading.write(LoadText(2208));
    }
    f.setItalic(false);
    painter.setFont(f);

    auto nextLine = [&] { baseline += lineHeight; };
    nextLine();
    if (pager_.showsStart()) {
        painter.setPen(kMarkColour);
        ZoneWriter(painter, baseline).write(StartMarkerText());
        nextLine();
    }
    for (const RegisterLine &line : pager_.page()) {
        // Key events are drawn blue and every other line red. The marks use kMarkColour.
        painter.setPen(MeaningOfLine(line) == PageLineMeaning::KeyEvent ? Qt::blue : Qt::red);
        ZoneWriter row(painter, baseline);
        row.write(line.Date);
        row.nextZone();
        row.write(line.Time);
        row.nextZone();
        if (voting) {
            row.write(VoteText(line.Vote));
            row.nextZone();
        }
        row.write(EventDisplayText(line));
        nextLine();
    }
    // No nextLine after this, since nothing is drawn below the end mark.
    if (pager_.showsEnd()) {
        painter.setPen(kMarkColour);
        ZoneWriter(painter, baseline).write(EndMarkerText());
    }
}
