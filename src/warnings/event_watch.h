#pragma once

#include "storage/lock_file.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class Warnings;

// Colour numbers as the Windows program keeps them: blue, green, red bytes
// from high to low.
namespace EventColour {
inline constexpr quint32 Black = 0x000000;
inline constexpr quint32 Red = 0x0000FF;
inline constexpr quint32 Magenta = 0xFF00FF;
inline constexpr quint32 Blue = 0xFF0000; // the time of every event
} // namespace EventColour

// The last touch that was taken; a repeat of it within 3 seconds is ignored.
struct LastTouch {
    QDateTime Time;
    QString Identifier; // upper case
};

// One line of the events picture.
struct WatchedEvent {
    QDateTime Time;
    QString Text; // empty: the line has not been filled yet
    quint32 Colour = EventColour::Black;
};

// The latest touches, oldest first, as many as lines fit into the picture.
// A new event pushes the oldest one out at the top.
class EventList {
public:
    explicit EventList(int lines = 1) { resize(lines); }

    // Keeps the newest events when the picture gets smaller and adds empty
    // lines at the top when it grows. At least one line.
    void resize(int lines);
    void AddEvent(const QString &text, const QDateTime &time, quint32 colour);

    int size() const { return int(entries_.size()); }
    const QVector<WatchedEvent> &entries() const { return entries_; }

private:
    QVector<WatchedEvent> entries_;
};

// How many text lines of a given height fit into a picture (at least one).
int EventLinesFitting(int innerHeight, int lineHeight);

// "07:05:09"
QString EventTimeText(const QDateTime &time);

// What a touch turned into.
struct TouchOutcome {
    bool accepted = false; // false: a repeat within 3 seconds, nothing happened
    int warning = -1;      // position of the warning of the key, or -1
};

// A key touched on the probe: ignores a repeat of the last touch within 3
// seconds; otherwise finds the key's holder in the current lock, marks its
// warning active and seen now, and adds the event to the list.
TouchOutcome HandleTouch(const QString &identifier, const QDateTime &now, const KeyList &keys, Warnings *warnings,
                         LastTouch &last, EventList &events);
