#include "register/register_pager.h"

#include "register/register_reader.h"
#include "register/register_seek.h"

void RegisterPager::setPageSize(int lines)
{
    pageSize_ = std::max(lines, 1);
}

// Appends the accepted lines from offset on until the page is full or the
// file ends; skipFirst passes over the line at offset.
void RegisterPager::fillFrom(qint64 offset, bool skipFirst)
{
    filled_ = true;
    filledSize_ = file_.size();
    ForwardLineReader reader(file_, offset);
    qint64 start = 0;
    QByteArrayView line;
    if (skipFirst && !reader.next(start, line))
        return;
    while (page_.size() < pageSize_ && reader.next(start, line)) {
        if (filter.accepts(line))
            page_.append(ParseRegisterBytes(start + 1, line, reader.cut()));
    }
}

void RegisterPager::goToEnd()
{
    filter.dateOrder = SlashOrderOfFile(file_);
    page_.clear();
    // The last line stands alone, unfiltered, until the move back replaces it.
    BackwardLineReader reader(file_, file_.size());
    qint64 start = 0;
    QByteArrayView line;
    if (reader.previous(start, line))
        page_.append(ParseRegisterBytes(start + 1, line, reader.cut()));
    filled_ = false;
    backward(step());
}

void RegisterPager::goToMoment(qint64 moment)
{
    filter.dateOrder = SlashOrderOfFile(file_);
    page_.clear();
    fillFrom(FirstLineAtOrAfter(file_, moment, filter.dateOrder), false);
    if (page_.isEmpty())
        goToEnd();
}

void RegisterPager::refill()
{
    if (page_.isEmpty())
        return;
    const RegisterLine first = page_.first();
    page_.clear();
    page_.append(first);
    fillFrom(first.Position - 1, true);
}

void RegisterPager::forward(int n)
{
    const int lines = page_.size();
    if (lines <= 1 || n < 1)
        return;
    if (n > lines)
        n = lines;
    if (n == lines)
        n = 1;
    const qint64 from = page_[n - 1].Position - 1;
    page_.clear();
    fillFrom(from, true);
}

// Finds the last accepted line before the page and refills the page from it.
// The search reads backward in blocks, however many lines it rejects; the
// lines between the line found and the old page were all just rejected, so
// the refill starts at the old page. Returns false when nothing before the
// page is accepted.
bool RegisterPager::stepBack()
{
    if (page_.isEmpty() || page_.first().Position <= 1)
        return false;
    const qint64 pageStart = page_.first().Position - 1;
    BackwardLineReader reader(file_, pageStart);
    qint64 start = 0;
    QByteArrayView line;
    while (reader.previous(start, line)) {
        if (filter.accepts(line)) {
            const RegisterLine found = ParseRegisterBytes(start + 1, line, reader.cut());
            if (filled_ && file_.size() == filledSize_) {
                // The file is as the page was filled from it: the refill
                // would give the line found and the page's lines up to its
                // size.
                page_.prepend(found);
                while (page_.size() > pageSize_)
                    page_.removeLast();
                return true;
            }
            page_.clear();
            page_.append(found);
            fillFrom(pageStart, false);
            return true;
        }
    }
    // Nothing before the page is accepted: the page is what a fill from its
    // first line gives, so it stays unless it is not such a fill (the lone
    // last line of a move to the end) or the file changed size under it.
    if (!filled_ || file_.size() != filledSize_) {
        page_.clear();
        fillFrom(pageStart, false);
    }
    return false;
}

void RegisterPager::backward(int n)
{
    if (n == 0) {
        filter.dateOrder = SlashOrderOfFile(file_);
        page_.clear();
        fillFrom(0, false);
        return;
    }
    // Once nothing before the page is accepted, further steps would find
    // nothing either: the rest of the move would only read the file again.
    for (int i = 0; i < n; ++i)
        if (!stepBack())
            break;
}
