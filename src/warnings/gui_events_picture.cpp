#include "warnings/gui_events_picture.h"

#include "serial/transfer.h"
#include "warnings/event_watch.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

constexpr int kMargin = 4;
// How many touches are kept whatever the picture's size: a hidden picture
// still has Qt's default size and gets no resize, and touches made while
// watching was off must be there when it is switched on.
constexpr int kEventsKept = 200;

QColor ColourOf(quint32 colourNumber)
{
    return QColor::fromRgb(ColourNumberToRgb(colourNumber));
}

} // namespace

EventsPicture::EventsPicture(EventList &events, QWidget *parent) : QWidget(parent), events_(events)
{
    setObjectName(QStringLiteral("picUdalosti"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setAttribute(Qt::WA_OpaquePaintEvent);
    events_.resize(std::max(events_.size(), kEventsKept));
}

int EventsPicture::lineHeight() const
{
    // The height of a line of text ("Ay": a capital and a descender).
    return fontMetrics().height();
}

int EventsPicture::linesFitting() const
{
    // Before the window is laid out the picture has only its minimum size.
    const int inner = std::max(height(), minimumHeight()) - 2 * kMargin;
    return EventLinesFitting(inner, lineHeight());
}

void EventsPicture::RedrawEvents()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (hidden_.size() != size * ratio) {
        hidden_ = QImage(size * ratio, QImage::Format_RGB32);
        hidden_.setDevicePixelRatio(ratio);
    }
    hidden_.fill(Qt::white);
    QPainter p(&hidden_);
    p.setFont(font());
    p.setPen(QColor(0xbb, 0xbb, 0xbb));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    const QFontMetrics fm(font());
    const int line = lineHeight();
    int y = kMargin;
    // The newest events that fit, the newest at the bottom.
    const QVector<WatchedEvent> &all = events_.entries();
    for (const WatchedEvent &e : all.mid(std::max<qsizetype>(0, all.size() - linesFitting()))) {
        if (!e.Text.isEmpty()) {
            const QString time = EventTimeText(e.Time) + ' ';
            p.setPen(ColourOf(EventColour::Blue));
            p.drawText(kMargin, y + fm.ascent(), time);
            p.setPen(ColourOf(e.Colour));
            p.drawText(kMargin + fm.horizontalAdvance(time), y + fm.ascent(), e.Text);
        }
        y += line;
    }
    p.end();
    update();
}

void EventsPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (hidden_.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, hidden_);
}

void EventsPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only ever grows: a smaller picture shows fewer of the events kept.
    events_.resize(std::max(events_.size(), linesFitting()));
    RedrawEvents();
}
