/*
 * Keeps the rolling list of touch events and turns a probe touch into one. HandleTouch drops a
 * quick repeat, names the key's holder from the lock's key list, marks a matching warning seen and
 * active, and then appends the event through EventList::AddEvent, which keeps the list's size
 * fixed.
 */
#include "warnings/event_watch.h"

#include "texts/load_text.h"
#include "warnings/alarm_file.h"
#include "warnings/warning_list.h"

#include <algorithm>
#include <cstdlib>

void EventList::resize(int lines)
{
    // At least one line, so AddEvent always has an entry to drop; resize(0) gives one empty line.
    lines = std::max(1, lines);
    const int now = int(entries_.size());
    // Trims from the front so the newest entries at the end stay; growing from 3 to 5 puts two
    // empty entries before them.
    if (lines < now)
        entries_.remove(0, now - lines);
    else if (lines > now)
        entries_.insert(0, lines - now, WatchedEvent{});
}

void EventList::AddEvent(const QString &text, const QDateTime &time, quint32 colour)
{
    // Drops the oldest entry first so the size set by resize holds.
    entries_.removeFirst();
    entries_.append(WatchedEvent{time, text, colour});
}

int EventLinesFitting(int innerHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 1;
    return std::max(1, innerHeight / lineHeight);
}

QString EventTimeText(const QDateTime &time)
{
    return time.time().toString(QStringLiteral("HH:mm:ss"));
}

TouchOutcome HandleTouch(const QString &identifier, const QDateTime &now, const KeyList &keys, Warnings *warnings,
                         LastTouch &last, EventList &events)
{
    TouchOutcome outcome;
    const QString upper = identifier.toUpper();
    // Compared in upper case, so "ab12" within 3000 ms of "AB12", in either direction, is ignored;
    // an invalid last time lets any touch through.
    if (upper == last.Identifier && last.Time.isValid() && std::llabs(last.Time.msecsTo(now)) < 3000)
        return outcome;
    outcome.accepted = true;
    last.Identifier = upper;
    last.Time = now;

    QString text = LoadText(1150) + " \"" + identifier + '"';
    quint32 colour = EventColour::Magenta;
    // Starts at 1, so entry 0 of the key list is never matched; the first match wins.
    for (int k = 1; k < keys.size(); ++k) {
        if (keys[k].Identifier.toUpper() == upper) {
            text = keys[k].Owner;
            if (!keys[k].OrdinalNumber.isEmpty())
                text += ' ' + keys[k].OrdinalNumber;
            colour = EventColour::Black;
            break;
        }
    }

    if (warnings) {
        outcome.warning = warnings->find(upper);
        if (outcome.warning >= 0) {
            WarningRecord &w = warnings->list[outcome.warning];
            w.LastSeen = DateTimeToDayCount(now);
            w.Active = true;
            colour = EventColour::Red;
        }
    }
    events.AddEvent(text, now, colour);
    return outcome;
}
