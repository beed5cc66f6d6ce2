#pragma once

#include <QImage>
#include <QWidget>

class EventList;

// The events picture of the watching layout. Events are drawn into a hidden
// image of the picture's size, and painting only copies that image, so the
// picture looks the same after every repaint. Its height decides how many of
// the events kept are shown; how many are kept does not depend on it.
class EventsPicture : public QWidget {
    Q_OBJECT
public:
    explicit EventsPicture(EventList &events, QWidget *parent = nullptr);

    // Draws every event into the hidden image and shows it.
    void RedrawEvents();
    // The hidden drawing, as the screen shows it.
    const QImage &picUdalostiHatterRajzolas() const { return hidden_; }
    // How many lines of the picture's font fit into its inside.
    int linesFitting() const;
    int lineHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    EventList &events_;
    QImage hidden_;
};
