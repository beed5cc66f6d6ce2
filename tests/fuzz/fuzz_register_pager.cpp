// The register viewer's paging over any file: every page holds at most its
// size and is exactly the run of shown lines that starts at its first line;
// paging forward from the start meets every shown line once, in order, and
// paging back from the end walks the same lines in reverse, one at a time;
// a new page size keeps the first line and fills the rest; going to a moment
// ends, at a line start, with a page that is a run of shown lines.
#include "fuzz_target.h"
#include "register/register_pager.h"
#include "register/register_reader.h"
#include "register/register_seek.h"

#include <QTemporaryDir>

namespace {

ViewerFilter FilterOf(std::uint8_t choice)
{
    ViewerFilter filter;
    filter.showSystemMessages = choice & 1;
    if (choice & 2) {
        filter.eventText = QStringLiteral("a / 1");
        filter.alternatives = EventAlternatives(filter.eventText);
    }
    filter.foldLetters = choice & 4;
    return filter;
}

bool Same(const RegisterLine &a, const RegisterLine &b)
{
    return a.Position == b.Position && a.Date == b.Date && a.Time == b.Time && a.Event == b.Event && a.Vote == b.Vote;
}

qsizetype IndexOf(const QList<RegisterLine> &shown, qint64 position)
{
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i].Position == position)
            return i;
    return -1;
}

// Checks the page against the shown lines; the index of its first line, or
// -1 for the last line of the file standing alone before the first move back.
qsizetype CheckPage(const RegisterPager &pager, const QList<RegisterLine> &shown)
{
    const QList<RegisterLine> &page = pager.page();
    FUZZ_CHECK(page.size() <= pager.pageSize());
    if (page.isEmpty()) {
        FUZZ_CHECK(shown.isEmpty());
        return -1;
    }
    const qsizetype first = IndexOf(shown, page.first().Position);
    if (first < 0) {
        FUZZ_CHECK(page.size() == 1);
        return -1;
    }
    const QList<RegisterLine> run = shown.mid(first, pager.pageSize());
    FUZZ_CHECK(run.size() == page.size());
    for (qsizetype i = 0; i < page.size(); ++i)
        FUZZ_CHECK(Same(page[i], run[i]));
    return first;
}

} // namespace

ZOR_FUZZ_TARGET(register_pager)
{
    if (size < 1)
        return;
    static QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("register.log")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(FuzzBytes(data + 1, size - 1));
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return;

    QList<RegisterLine> shown;
    {
        ViewerFilter filter = FilterOf(data[0]);
        ForwardLineReader reader(file, 0);
        qint64 start = 0;
        QByteArrayView line;
        while (reader.next(start, line))
            if (filter.accepts(line))
                shown << ParseRegisterBytes(start + 1, line);
    }

    RegisterPager pager(file);
    pager.filter = FilterOf(data[0]);
    pager.setPageSize(2 + (data[0] >> 2) % 8);

    // Forward: a move by all but one line keeps the last line on top.
    pager.backward(0);
    qsizetype first = CheckPage(pager, shown);
    FUZZ_CHECK(pager.page().isEmpty() || first == 0);
    QList<RegisterLine> walked = pager.page();
    while (!pager.showsEnd()) {
        pager.forward(pager.pageSize() - 1);
        first = CheckPage(pager, shown);
        FUZZ_CHECK(first >= 0 && first == walked.size() - 1);
        walked += pager.page().mid(1);
    }
    FUZZ_CHECK(walked.size() == shown.size());

    // Backward from the end, one shown line at a time, down to the first.
    pager.goToEnd();
    first = CheckPage(pager, shown);
    while (first > 0) {
        pager.backward(1);
        const qsizetype before = CheckPage(pager, shown);
        FUZZ_CHECK(before == first - 1);
        first = before;
    }

    const RegisterLine top = pager.page().value(0);
    pager.setPageSize(1 + (data[0] >> 5));
    pager.refill();
    FUZZ_CHECK(CheckPage(pager, shown) == first);
    FUZZ_CHECK(pager.page().isEmpty() || Same(pager.page().first(), top));

    const qint64 moment = MomentOf(QDate(2008, 3, 1), QTime(0, 0)) + qint64(data[0]) * 3600;
    const qint64 offset = FirstLineAtOrAfter(file, moment, SlashOrder::Unknown);
    FUZZ_CHECK(offset >= 0 && offset <= file.size());
    const auto endsLine = [&file](qint64 at) { return file.seek(at) && file.read(1) == "\n"; };
    FUZZ_CHECK(offset == 0 || offset == file.size() || endsLine(offset - 1) || IsPieceBreak(file, offset));
    pager.goToMoment(moment);
    CheckPage(pager, shown);
}
