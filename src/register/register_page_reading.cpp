/*
 * Turns the pager's current page into lines of text for reading aloud, each tagged with a meaning.
 * MeaningOfLine tells key events from system lines, and among system lines finds those carrying
 * the lost-events mark. ReadPage adds the Start and End marks whenever the pager reports that its
 * page reaches those ends.
 */
#include "register/register_page_reading.h"

#include "register/lost_events_mark.h"
#include "register/register_printout.h"
#include "storage/windows1250.h"
#include "texts/load_text.h"

PageLineMeaning MeaningOfLine(const RegisterLine &line)
{
    if (!IsSystemLine(line))
        return PageLineMeaning::KeyEvent;
    // The mark is tested on the event text re-encoded as Windows-1250 bytes.
    return IsLostEventsMark(Windows1250::encode(line.Event)) ? PageLineMeaning::LostEvents
                                                             : PageLineMeaning::SystemMessage;
}

QString MeaningText(PageLineMeaning meaning)
{
    switch (meaning) {
    case PageLineMeaning::KeyEvent:
        return LoadText(4530);
    case PageLineMeaning::SystemMessage:
        return LoadText(4531);
    case PageLineMeaning::LostEvents:
        return LoadText(4532);
    case PageLineMeaning::StartMark:
        return LoadText(4533);
    case PageLineMeaning::EndMark:
        return LoadText(4534);
    }
    return {};
}

QList<PageLineReading> ReadPage(const RegisterPager &pager, bool voting)
{
    QList<PageLineReading> lines;
    // The two extra places hold the Start and End marks.
    lines.reserve(pager.page().size() + 2);
    if (pager.showsStart())
        lines.append({StartMarkerText(), PageLineMeaning::StartMark});
    for (const RegisterLine &line : pager.page()) {
        QStringList columns{line.Date, line.Time};
        if (voting)
            columns << VoteText(line.Vote);
        columns << EventDisplayText(line);
        // Empty columns are dropped so no double blank appears; with vote 0, VoteText gives an
        // empty text and the line reads "date time event".
        columns.removeAll(QString());
        lines.append({columns.join(QLatin1Char(' ')), MeaningOfLine(line)});
    }
    if (pager.showsEnd())
        lines.append({EndMarkerText(), PageLineMeaning::EndMark});
    return lines;
}
