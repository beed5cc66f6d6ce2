#pragma once

#include "register/register_dates.h"
#include "register/register_line.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QStringList>

// Which register lines the viewer shows and the printout prints. Both decide
// on the raw bytes of a line, so a pass over a large register decodes only
// the few fields it looks at.

// A moment: seconds since the start of the Julian calendar, so that a date and
// a time of day add up without time zones or summer time getting in the way.
qint64 MomentOf(const QDate &date, const QTime &time);
// A date with or without a time of day, as typed in the criteria and printing
// boxes; false when the text does not read.
bool ReadMoment(const QString &text, qint64 *moment);

// The date criterion: one day, or two days joined by " - ". from is the first
// day at 00:00:00, to the last day plus 23:59:59 (a time typed with a day
// counts too). False when a day does not read or the range runs backward. An
// empty text is no criterion and counts as valid (the bounds are left alone).
struct DateBounds {
    qint64 from = 0;
    qint64 to = 0;
};
bool ReadDateCriterion(const QString &text, DateBounds *bounds);

// The event criterion: the pieces between "/", trimmed, upper case, empty
// pieces dropped, in their order.
QStringList EventAlternatives(const QString &text);
// Whether one of the alternatives occurs in the event, letters in any case.
bool EventMatches(QByteArrayView event, const QStringList &alternatives);

// EventMatches on the register's own bytes, for passes over whole files: the
// event is put in upper case byte by byte through a table of the code page and
// searched for the alternatives in the code page, with no text decoded. An
// event holding a letter whose upper case the code page cannot hold as one
// byte (ß becomes "SS") is judged by EventMatches itself.
//
// With `fold`, letters are compared without case and without diacritics
// (FoldLetters): the event's bytes are folded through a table of the code
// page and the alternatives folded likewise.
class EventMatcher {
public:
    bool matches(QByteArrayView event, const QStringList &alternatives, bool fold = false);

private:
    bool matchesFolded(QByteArrayView event);

    bool fold_ = false;
    QStringList alternatives_;
    // The alternatives the code page holds; no event can contain the others.
    QList<QByteArray> encoded_;
    QByteArray upper_;
};

// The fields of one line's bytes, split as ParseRegisterLine splits text.
struct RawRegisterFields {
    QByteArrayView date;
    QByteArrayView time;
    QByteArrayView event;
    bool system = false; // event starts with "@ "
};
RawRegisterFields SplitRegisterBytes(QByteArrayView line);

// The parsed line, Position as given. Of a line longer than kKeptLineBytes
// only that much is kept, and the line is marked as cut, as it is when `cut`
// says it is a piece of a longer line.
constexpr qsizetype kKeptLineBytes = 4096;
RegisterLine ParseRegisterBytes(qint64 position, QByteArrayView line, bool cut = false);

// Dates and times of a register repeat a lot; each distinct text is read once.
// Dates are read in every style the register files use; `setOrder` says
// which of day and month comes first in a date with slashes.
class MomentReader {
public:
    void setOrder(SlashOrder order);
    bool read(QByteArrayView date, QByteArrayView time, qint64 *moment);

private:
    SlashOrder order_ = SlashOrder::Unknown;
    QByteArray lastDate_;
    qint64 lastDay_ = 0;
    bool lastDateOk_ = false;
    QHash<QByteArray, int> times_; // seconds since midnight, -1 unreadable
};

// The viewer's criteria. A system message is shown when system messages are
// shown, and the mark of lost events always; a key event must meet the date and the event criterion
// that are set, and a key event whose date or time does not read is dropped
// while a date criterion is set.
class ViewerFilter {
public:
    bool showSystemMessages = true;
    QString dateText; // empty: no date criterion
    DateBounds dateBounds;
    QString eventText; // empty: no event criterion
    QStringList alternatives;
    // The event criterion compares without letter case and diacritics.
    bool foldLetters = false;
    // Day or month first in the file's dates with slashes (SlashOrderOfFile).
    SlashOrder dateOrder = SlashOrder::Unknown;

    bool accepts(QByteArrayView line);

private:
    MomentReader moments_;
    EventMatcher events_;
};

// The printout's conditions. Every line, system messages too, must lie in the
// interval; a line whose date or time does not read takes the moment of the
// line before it (the first line of the file one before any interval), so it
// is printed where it stands among its neighbours. A system message then needs
// includeSystem (the mark of lost events does not), a key event the event criterion when one is set.
class PrintFilter {
public:
    qint64 start = 0;
    qint64 finish = 0;
    bool includeSystem = false;
    QString eventText;
    QStringList alternatives;
    bool foldLetters = false;
    SlashOrder dateOrder = SlashOrder::Unknown;

    // Starts a new pass from the first line of the file.
    void restart() { previousMoment_ = kBeforeAnyInterval; }
    bool accepts(QByteArrayView line);

private:
    static constexpr qint64 kBeforeAnyInterval = -1;
    qint64 previousMoment_ = kBeforeAnyInterval;
    MomentReader moments_;
    EventMatcher events_;
};
