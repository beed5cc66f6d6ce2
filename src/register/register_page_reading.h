#pragma once

#include "register/register_pager.h"

#include <QList>
#include <QString>

// What a shown line of the register page stands for. The viewer gives each
// its own colour; a screen reader says it in words.
enum class PageLineMeaning {
    KeyEvent,      // blue
    SystemMessage, // red
    LostEvents,    // red: the register was full and events were lost here
    StartMark,     // the marks before the first and after the last line
    EndMark,
};

PageLineMeaning MeaningOfLine(const RegisterLine &line);
// The meaning in words ("key event", "system message", ...).
QString MeaningText(PageLineMeaning meaning);

// One shown line as text: the columns as shown, one blank between them.
struct PageLineReading {
    QString text;
    PageLineMeaning meaning = PageLineMeaning::KeyEvent;
};

// The lines the page shows from top to bottom: the Start mark when the page
// shows the start, the register lines, the End mark when it shows the end.
// The Voting column is there only with voting.
QList<PageLineReading> ReadPage(const RegisterPager &pager, bool voting);
