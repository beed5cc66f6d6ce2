#pragma once

#include "register/register_filter.h"
#include "register/register_line.h"

#include <QFile>
#include <QList>

// One page of a register file as the viewer shows it. Only the lines of the
// page are held, each with the 1-based byte position at which it starts; every
// move positions the file and reads from such a position, so the file may be
// of any size and may change between moves.
class RegisterPager {
public:
    explicit RegisterPager(QFile &file) : file_(file) {}

    void setPageSize(int lines);
    int pageSize() const { return pageSize_; }
    int step() const { return pageSize_ / 2; }

    ViewerFilter filter;

    // The last lines of the filtered register, about half a page.
    void goToEnd();
    // Drops n lines from the top and fills the page from below. A move never
    // takes the whole page away: at the end it moves by one line.
    void forward(int n);
    // The page from the first accepted line on or after the moment (MomentOf)
    // on, found by bisection (FirstLineAtOrAfter); the last lines, as at the
    // end, when nothing is accepted after it.
    void goToMoment(qint64 moment);
    // Brings back the n accepted lines before the page, one at a time;
    // 0 goes to the start of the file.
    void backward(int n);

    // Keeps the first line of the page and fills the rest again up to the
    // page size, as after the window changed its height.
    void refill();

    const QList<RegisterLine> &page() const { return page_; }
    // Whether the page shows the start (no line before it) and the end of
    // the register.
    bool showsStart() const { return page_.isEmpty() || page_.first().Position <= 1; }
    bool showsEnd() const { return page_.size() < pageSize_; }

private:
    void fillFrom(qint64 offset, bool skipFirst);
    bool stepBack();

    QFile &file_;
    int pageSize_ = 1;
    QList<RegisterLine> page_;
    // Whether the page is what filling from its first line gave, and the
    // file's size then.
    bool filled_ = false;
    qint64 filledSize_ = 0;
};
