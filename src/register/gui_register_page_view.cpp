#include "register/gui_register_page_view.h"

#include "register/register_printout.h"
#include "texts/load_text.h"

#include <QPainter>

namespace {

// Plain cyan is hard to read on white; the marks keep its hue.
const QColor kMarkColour(0, 139, 139);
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
    void nextZone()
    {
        const qreal zone = kZoneWidth * painter_.fontMetrics().averageCharWidth();
        if (zone > 0)
            x_ = (std::floor(x_ / zone + 1e-6) + 1) * zone;
    }

private:
    QPainter &painter_;
    int baseline_;
    qreal x_ = 4;
};

}  // namespace

RegisterPageView::RegisterPageView(const RegisterPager &pager, QWidget *parent) : QWidget(parent), pager_(pager)
{
    setObjectName("picLogger");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Window, Qt::white);
    setPalette(p);
    QFont f = font();
    f.setPointSizeF(11);
    setFont(f);
    // The surface takes neither focus nor clicks; the scroll bar keeps them.
    setEnabled(false);
}

int RegisterPageView::linesThatFit() const
{
    QFont bold = font();
    bold.setBold(true);
    const int lineHeight = QFontMetrics(bold).boundingRect(QStringLiteral("Yg")).height();
    return lineHeight > 0 ? height() / lineHeight - 2 : 1;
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
        painter.setPen(IsSystemLine(line) ? Qt::red : Qt::blue);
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
    if (pager_.showsEnd()) {
        painter.setPen(kMarkColour);
        ZoneWriter(painter, baseline).write(EndMarkerText());
    }
}
