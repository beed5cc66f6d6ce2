/*
 * Tests RegisterPager paging over a register file, its filters on dates, event text and system
 * messages, the forward and backward line readers beneath it, and the byte-wise event matcher. A
 * fixture writes lines ended by CR LF to a temporary file and opens it read-only; helpers turn a
 * page into owner numbers. ReferencePager redoes the paging line by line in memory, and a seeded
 * random test requires both to give the same pages over many moves and filters. Other tests shrink
 * and grow the file under an open handle and compare the matcher with a plain text comparison.
 */
#include "register/register_pager.h"
#include "register/register_reader.h"
#include "storage/date_formats.h"
#include "storage/letter_folding.h"
#include "storage/windows1250.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"
#include "texts/load_text.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

class RegisterPagerTest : public ::testing::Test {
protected:
    // Declared first, so the Slovak locale is in place before the file members exist and holds for
    // the whole test.
    const LocaleGuard locale_{QLocale(QLocale::Slovak, QLocale::Slovakia)};

    // Opens a register made of the given lines, each ended by CR LF.
    QFile &open(const QStringList &lines, const QByteArray &tail = QByteArray())
    {
        // Lines are written as Latin-1 and the tail without any line end, so a last line can be
        // left unterminated.
        QByteArray bytes;
        for (const QString &l : lines)
            bytes += l.toLatin1() + "\r\n";
        bytes += tail;
        dir.write(QStringLiteral("r.log"), bytes);
        file.setFileName(dir.file(QStringLiteral("r.log")));
        // The reference to the member file is returned, so a pager built on it reads the handle
        // the fixture keeps open.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file;
    }

    TempDir dir;
    QFile file;
};

// "1.3.2008\t8:00\tOwner n" for n = 1..count, one per hour from 1.3.2008.
QStringList Numbered(int count)
{
    QStringList lines;
    // For n = 25: day 1 + 24 / 24 = 2 and hour 24 % 24 = 0, giving "2.3.2008\t0:00\tOwner 25".
    for (int n = 1; n <= count; ++n)
        lines << QStringLiteral("%1.3.2008\t%2:00\tOwner %3").arg(1 + (n - 1) / 24).arg((n - 1) % 24).arg(n);
    return lines;
}

// The owners' numbers on the page, for compact expectations.
QList<int> Numbers(const RegisterPager &pager)
{
    QList<int> numbers;
    for (const RegisterLine &l : pager.page())
        numbers << l.Event.section(QLatin1Char(' '), -1).toInt();
    return numbers;
}

QList<int> Range(int first, int last)
{
    // Inclusive on both ends, and empty when first is greater than last.
    QList<int> r;
    for (int i = first; i <= last; ++i)
        r << i;
    return r;
}

} // namespace

TEST_F(RegisterPagerTest, ShortRegisterShowsStartAllLinesAndEnd)
{
    RegisterPager pager(open(Numbered(4)));
    // Four lines fit in a page of ten, so one page shows both ends of the file.
    pager.setPageSize(10);
    pager.goToEnd();
    EXPECT_EQ(Numbers(pager), Range(1, 4));
    EXPECT_TRUE(pager.showsStart());
    EXPECT_TRUE(pager.showsEnd());
    // Positions are 1-based byte positions of the line starts.
    EXPECT_EQ(pager.page()[0].Position, 1);
    // The second line starts one byte after the first line and its CR LF.
    EXPECT_EQ(pager.page()[1].Position, 1 + QByteArray("1.3.2008\t0:00\tOwner 1\r\n").size());
}

TEST_F(RegisterPagerTest, MovesAtEndStartAndMiddle)
{
    RegisterPager pager(open(Numbered(30)));
    pager.setPageSize(10);
    // The step is half the page size.
    ASSERT_EQ(pager.step(), 5);

    pager.goToEnd(); // the last line and the half page before it
    EXPECT_EQ(Numbers(pager), Range(25, 30));
    EXPECT_TRUE(pager.showsEnd());
    EXPECT_FALSE(pager.showsStart());

    // At the end, forward moves take one line off the top until one is left.
    pager.forward(1);
    EXPECT_EQ(Numbers(pager), Range(26, 30));
    pager.forward(pager.step()); // a half-page move on a half page moves by one
    EXPECT_EQ(Numbers(pager), Range(27, 30));
    // A move longer than the page is cut to the page size, and a move of the whole page becomes a
    // move of one line: 27..30 becomes 28..30.
    pager.forward(100);
    pager.forward(1);
    pager.forward(1);
    EXPECT_EQ(Numbers(pager), QList<int>{30});
    pager.forward(1);
    EXPECT_EQ(Numbers(pager), QList<int>{30});
    // Each backward move brings back the line before.
    pager.backward(1);
    EXPECT_EQ(Numbers(pager), Range(29, 30));

    // A zero backward move goes to the start and fills a whole page.
    pager.backward(0);
    EXPECT_EQ(Numbers(pager), Range(1, 10));
    EXPECT_TRUE(pager.showsStart());
    EXPECT_FALSE(pager.showsEnd());
    pager.backward(1); // nothing before the start
    EXPECT_EQ(Numbers(pager), Range(1, 10));

    pager.forward(pager.step());
    // In the middle, a step takes 5 lines off the top and fills the page from below.
    EXPECT_EQ(Numbers(pager), Range(6, 15));
    pager.forward(1);
    EXPECT_EQ(Numbers(pager), Range(7, 16));
    pager.backward(pager.step());
    EXPECT_EQ(Numbers(pager), Range(2, 11));
    pager.backward(pager.step());
    EXPECT_EQ(Numbers(pager), Range(1, 10));
}

// A taller or shorter window keeps the first line, at the start of the file
// and behind a filter that accepts nothing before the page.
TEST_F(RegisterPagerTest, RefillKeepsTheFirstLine)
{
    RegisterPager pager(open(Numbered(30)));
    pager.setPageSize(5);
    pager.backward(0);
    pager.setPageSize(8);
    pager.refill();
    EXPECT_EQ(Numbers(pager), Range(1, 8));
    pager.setPageSize(3);
    pager.refill();
    EXPECT_EQ(Numbers(pager), Range(1, 3));

    // "Owner 3" is only lines 3 and 30: nothing before the page is accepted.
    pager.setPageSize(6);
    // The criterion is a substring, so "Owner 3" also matches "Owner 30".
    pager.filter.eventText = QStringLiteral("Owner 3");
    pager.filter.alternatives = EventAlternatives(pager.filter.eventText);
    pager.goToEnd();
    ASSERT_EQ(Numbers(pager), QList<int>({3, 30}));
    pager.setPageSize(10);
    pager.refill();
    EXPECT_EQ(Numbers(pager), QList<int>({3, 30}));
    EXPECT_TRUE(pager.showsEnd());
}

TEST_F(RegisterPagerTest, CriteriaTable)
{
    // Lines are numbered from 1 in the comments, as the expectations count them.
    const QStringList lines = {
        "29.2.2008\t23:59\tNovak 1",                                                 // 1
        "1.3.2008\t0:00\tKováč 2",                                                   // 2
        "1.3.2008\t12:30\t@ Time of data download",                                  // 3
        "1.3.2008\t23:59\tnovak 3",                                                  // 4
        "2.3.2008\t7:00\t!12! 4",                                                    // 5
        "5.3.2008\t23:59\tHorváth 5",                                                // 6
        "6.3.2008\t0:00\tNovak 6",                                                   // 7
        "garbled line 7",                                                            // 8
        "x.3.2008\t8:00\tNovák 8",                                                   // 9
        "7.3.2008\t9:00\t@ Time of data processing",                                 // 10
        "7.3.2008\t9:00\t@ " + LoadText(3855).arg("6.3.2008 8:00", "7.3.2008 8:00"), // 11, a gap
        "7.3.2008\t9:00\t@ " + LoadText(3855).left(12) + " something else",          // 12
    };
    QByteArray raw;
    for (const QString &l : lines)
        raw += Windows1250::encode(l) + "\r\n";
    dir.write(QStringLiteral("c.log"), raw);
    QFile f(dir.file(QStringLiteral("c.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));

    struct Row {
        const char *name;
        bool system;
        QString date, event;
        QList<int> expected;
    };
    const Row rows[] = {
        {"no criteria", true, "", "", Range(1, 12)},
        {"without system messages, the gap kept", false, "", "", {1, 2, 4, 5, 6, 7, 8, 9, 11}},
        {"one day, whole day, system outside kept", true, "1.3.2008", "", {2, 3, 4, 10, 11, 12}},
        {"range of days", true, "1.3.2008 - 5.3.2008", "", {2, 3, 4, 5, 6, 10, 11, 12}},
        {"alternatives in any case", true, "", "novak / 12", {1, 3, 4, 5, 7, 10, 11, 12}},
        {"slash alone hides key events", true, "", "/", {3, 10, 11, 12}},
        {"both criteria", false, "1.3.2008 - 2.3.2008", "NOV", {4, 11}},
        {"letters with diacritics", false, "", "kováč", {2, 11}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets a new pager on the same open file.
        RegisterPager pager(f);
        pager.setPageSize(30);
        pager.filter.showSystemMessages = r.system;
        pager.filter.dateText = r.date;
        // Every date text in the table, including the empty one, must be readable as a criterion.
        ASSERT_TRUE(ReadDateCriterion(r.date, &pager.filter.dateBounds));
        pager.filter.eventText = r.event;
        pager.filter.alternatives = EventAlternatives(r.event);
        pager.goToEnd();
        QList<int> got;
        for (const RegisterLine &l : pager.page())
            got << int(std::count(raw.constBegin(), raw.constBegin() + (l.Position - 1), '\n')) + 1;
        EXPECT_EQ(got, r.expected);
    }
}

TEST_F(RegisterPagerTest, PrintoutWithoutSystemMessagesKeepsTheGap)
{
    // The gap as either language's build writes it: a Slovak register read by
    // the English build keeps it too.
    for (const auto table : {EnglishTextTable(), SlovakTextTable()}) {
        const QString text = LookUpText(table, 3855);
        SCOPED_TRACE(text.toStdString());
        PrintFilter filter;
        ASSERT_TRUE(ReadMoment(QStringLiteral("1.3.2008"), &filter.start));
        ASSERT_TRUE(ReadMoment(QStringLiteral("2.3.2008 23:59"), &filter.finish));
        const auto accepts = [&](const QString &line) { return filter.accepts(Windows1250::encode(line)); };
        // The gap text takes the two moments that bound it.
        const QString gap = "@ " + text.arg("1.3.2008 8:00", "1.3.2008 9:00");
        EXPECT_TRUE(accepts("1.3.2008\t9:00\t" + gap));
        EXPECT_FALSE(accepts("1.3.2008\t9:00\t@ Time of data download"));
        // A line that shares only the gap's first 12 characters is rejected like any other system
        // line.
        EXPECT_FALSE(accepts("1.3.2008\t9:00\t@ " + text.left(12) + " something else"));
        EXPECT_FALSE(accepts("3.3.2008\t9:00\t" + gap)); // the interval still holds
        filter.eventText = QStringLiteral("Novak");
        filter.alternatives = EventAlternatives(filter.eventText);
        EXPECT_TRUE(accepts("2.3.2008\t9:00\t" + gap));
        // Without "@ " the same words count as a key event and must match "Novak", which they do
        // not.
        EXPECT_FALSE(accepts("2.3.2008\t9:00\t" + gap.mid(2))); // the same words as a key event
    }
}

TEST(RegisterReader, LinesForwardAndBackwardAgree)
{
    // Lines longer than a block, a CR inside a line, an empty line, bytes
    // outside the code page and a last line without its line end.
    const QByteArray longLine(10000, 'x');
    // Expected starts are 0-based: "a\r\n" takes 3 bytes, so the long line starts at 3 and ends at
    // 10003. Its CR LF leads to 10005, and "b\rc\r\n" to 10010. The lone CR stays inside its line.
    const QByteArray bytes = "a\r\n" + longLine + "\r\nb\rc\r\n\r\n\x98\x81\xff\r\ntail";
    const QList<std::pair<qint64, QByteArray>> expected = {{0, "a"},    {3, longLine},           {10005, "b\rc"},
                                                           {10010, ""}, {10012, "\x98\x81\xff"}, {10017, "tail"}};
    TempDir dir;
    dir.write("r.log", bytes);
    QFile file(dir.file("r.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    QList<std::pair<qint64, QByteArray>> forward;
    ForwardLineReader f(file, 0);
    qint64 start = 0;
    QByteArrayView line;
    while (f.next(start, line))
        forward.append({start, line.toByteArray()});
    EXPECT_EQ(forward, expected);

    QList<std::pair<qint64, QByteArray>> backward;
    BackwardLineReader b(file, file.size());
    // The backward reader gives lines last first; prepending puts them back in file order.
    while (b.previous(start, line))
        backward.prepend({start, line.toByteArray()});
    EXPECT_EQ(backward, expected);

    // From the start of a line, backward gives the lines before it.
    BackwardLineReader fromMiddle(file, 10010);
    // Starting at 10010, the start of the empty line, the first line read is "b\rc" at 10005.
    ASSERT_TRUE(fromMiddle.previous(start, line));
    EXPECT_EQ(start, 10005);
    // ReadLineAt returns the whole line that starts at the given offset.
    EXPECT_EQ(ReadLineAt(file, 3), longLine);
}

TEST_F(RegisterPagerTest, FileThatShrinksAndGrowsWhileOpen)
{
    QFile &f = open(Numbered(50));
    RegisterPager pager(f);
    pager.setPageSize(10);
    pager.goToEnd();
    ASSERT_EQ(Numbers(pager).last(), 50);

    // Cut to ten lines under the open file: moves find what is left.
    {
        QFile writer(dir.file("r.log"));
        ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
        const QByteArray all = writer.readAll();
        qsizetype cut = 0;
        for (int i = 0; i < 10; ++i)
            cut = all.indexOf('\n', cut) + 1;
        // The file is cut through a second handle while the pager's handle stays open.
        ASSERT_TRUE(writer.resize(cut));
    }
    // These moves run on positions now past the end of the file. goToEnd then has to land on the
    // true last line.
    pager.forward(1);
    pager.backward(1);
    pager.backward(pager.step());
    pager.goToEnd();
    EXPECT_EQ(Numbers(pager).last(), 10);

    // Lines appended later come in with the next forward move.
    {
        QFile writer(dir.file("r.log"));
        ASSERT_TRUE(writer.open(QIODevice::Append));
        writer.write("1.3.2008\t10:00\tOwner 51\r\n");
    }
    // At the end, a forward move reads past the old end and picks up the appended line.
    pager.forward(1);
    EXPECT_EQ(Numbers(pager).last(), 51);
}

namespace {

// The viewer's paging as written down, on the lines held in memory: the
// block-reading pager must give the same pages.
class ReferencePager {
public:
    // Only a reference to the line list is kept, so the list must outlive the pager; the filter is
    // copied.
    ReferencePager(const QList<std::pair<qint64, QByteArray>> &lines, ViewerFilter filter, int size)
        : lines_(lines), filter_(filter), size_(size)
    {
    }
    // 0-based offsets of the lines on the page.
    QList<qint64> page;
    // Appends the accepted lines from index from onward until the page is full.
    void fill(int from)
    {
        for (int i = from; i < lines_.size() && page.size() < size_; ++i)
            if (filter_.accepts(lines_[i].second))
                page.append(lines_[i].first);
    }
    // Linear search for a line start, or -1 when no line starts there.
    int indexOf(qint64 offset) const
    {
        for (int i = 0; i < lines_.size(); ++i)
            if (lines_[i].first == offset)
                return i;
        return -1;
    }
    // The last line goes on the page without a filter check. The half-page backward move then
    // rebuilds the page from earlier accepted lines, and fill drops the last line if the filter
    // rejects it.
    void goToEnd()
    {
        page = {lines_.last().first};
        backward(size_ / 2);
    }
    void forward(int n)
    {
        // A page of zero or one line does not move.
        const int count = page.size();
        if (count <= 1)
            return;
        n = std::min(n, count);
        if (n == count)
            n = 1;
        const int at = indexOf(page[n - 1]);
        page.clear();
        fill(at + 1);
    }
    void backward(int n)
    {
        // A zero move restarts at the first accepted line of the file.
        if (n == 0) {
            page.clear();
            fill(0);
            return;
        }
        for (int r = 0; r < n; ++r) {
            // Offset 0 is the first line of the file, so that step has nowhere to go.
            if (page.isEmpty() || page.first() == 0)
                continue;
            int b = indexOf(page.first());
            page.clear();
            int next = b;
            for (;;) {
                const int i = b - 1;
                next = b;
                // Scans back to the nearest accepted line before the page, then fills forward from
                // the line after it.
                if (filter_.accepts(lines_[i].second)) {
                    page.append(lines_[i].first);
                    break;
                }
                // At the start of the file with nothing accepted, next is 1 and the page fills
                // from the second line on.
                if (i == 0)
                    break;
                b = i;
            }
            fill(next);
        }
    }

private:
    const QList<std::pair<qint64, QByteArray>> &lines_;
    ViewerFilter filter_;
    int size_;
};

} // namespace

TEST_F(RegisterPagerTest, SamePagesAsTheLineByLineAlgorithm)
{
    // Lines of random length (some far beyond a read block), a few system
    // lines, and owners the filters pick rarely or often.
    QRandomGenerator random(7);
    QByteArray bytes;
    QList<std::pair<qint64, QByteArray>> lines;
    for (int i = 0; i < 3000; ++i) {
        QByteArray line = "1.3.2008\t8:00\t";
        // Of every 100 draws, 3 give system lines, 1 gives a "Rare" owner, 2 give owners up to
        // 9000 bytes long, and the rest give owners up to 60.
        const int kind = random.bounded(100);
        if (kind < 3)
            line += "@ Time of data download";
        else if (kind < 4)
            line += "Rare " + QByteArray::number(i);
        else
            line += "Owner " + QByteArray::number(i) + ' ' + QByteArray(random.bounded(kind < 6 ? 9000 : 60), 'o');
        // Offsets are taken before the line is added, so they are the 0-based line starts.
        lines.append({bytes.size(), line});
        bytes += line + "\r\n";
    }
    dir.write("big.log", bytes);
    QFile f(dir.file("big.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));

    const struct {
        const char *name;
        bool system;
        const char *event;
    } filters[] = {
        {"none", true, ""}, {"no system", false, ""}, {"rare", false, "rare"}, {"rare or system", true, "RARE"}};
    for (const auto &c : filters) {
        SCOPED_TRACE(c.name);
        ViewerFilter filter;
        filter.showSystemMessages = c.system;
        filter.eventText = QString::fromLatin1(c.event);
        filter.alternatives = EventAlternatives(filter.eventText);
        RegisterPager pager(f);
        pager.setPageSize(12);
        pager.filter = filter;
        ReferencePager reference(lines, filter, 12);
        for (int move = 0; move < 120; ++move) {
            // Kinds 3 and 4 share forward(6), so it is drawn twice as often as the other moves.
            const int what = random.bounded(7);
            SCOPED_TRACE(move);
            switch (what) {
            case 0:
                pager.goToEnd();
                reference.goToEnd();
                break;
            case 1:
                pager.backward(0);
                reference.backward(0);
                break;
            case 2:
                pager.forward(1);
                reference.forward(1);
                break;
            case 3:
            case 4:
                pager.forward(6);
                reference.forward(6);
                break;
            case 5:
                pager.backward(1);
                reference.backward(1);
                break;
            default:
                pager.backward(6);
                reference.backward(6);
                break;
            }
            QList<qint64> got;
            for (const RegisterLine &l : pager.page())
                got << l.Position - 1;
            ASSERT_EQ(got, reference.page) << "move kind " << what;
        }
    }
}

// The byte-wise matcher must judge every event as the text comparison does,
// letters whose upper case leaves the code page included.
TEST(EventMatcher, AgreesWithTheTextComparison)
{
    QList<QByteArray> events;
    // Every byte value alone and between two letters, then whole encoded texts and an empty event.
    for (int b = 0; b < 256; ++b)
        events << QByteArray(1, static_cast<char>(b)) << "x" + QByteArray(1, static_cast<char>(b)) + "y";
    for (const QString &text :
         {QStringLiteral("Novák 12"), QStringLiteral("NOVÁK"), QStringLiteral("straße"), QStringLiteral("5 µl"),
          QStringLiteral("Ďurica"), QStringLiteral("kováčová 3"), QString()})
        events << Windows1250::encode(text);
    const QStringList alternativeSets[] = {
        EventAlternatives(QStringLiteral("novák")),
        EventAlternatives(QStringLiteral("ss/ď")),
        EventAlternatives(QStringLiteral("µ")),
        EventAlternatives(QStringLiteral("Ý / a / 12")),
        EventAlternatives(QStringLiteral("kováčová")),
        {QStringLiteral("Ω")},
        {},
    };
    for (const QStringList &alternatives : alternativeSets) {
        // A new matcher for each alternative set, compared using its default unfolded comparison.
        EventMatcher matcher;
        for (const QByteArray &event : events)
            ASSERT_EQ(matcher.matches(event, alternatives), EventMatches(event, alternatives))
                << event.toHex().constData() << " / " << alternatives.join('|').toStdString();
    }
}

TEST(EventMatcher, FoldedComparisonFindsLettersWithoutCaseAndDiacritics)
{
    const QByteArray novak = Windows1250::encode(QStringLiteral("Novák 12"));
    EventMatcher exact;
    // Without folding, "novak" does not find "Novák".
    EXPECT_FALSE(exact.matches(novak, EventAlternatives(QStringLiteral("novak")))); // the default
    EventMatcher folded;
    EXPECT_TRUE(folded.matches(novak, EventAlternatives(QStringLiteral("novak")), true));
    // With folding, "ß" matches "SS", a match from one letter to two.
    EXPECT_TRUE(folded.matches(Windows1250::encode(QStringLiteral("Straße")), {QStringLiteral("STRASSE")}, true));
    // Folding removes case and diacritics only, so "w" still differs from "v".
    EXPECT_FALSE(folded.matches(novak, EventAlternatives(QStringLiteral("nowak")), true));

    // The byte table agrees with folding the decoded text, for every byte.
    const QStringList alternativeSets[] = {
        EventAlternatives(QStringLiteral("ľ / Ł / ss")),
        EventAlternatives(QStringLiteral("kovacova")),
        EventAlternatives(QStringLiteral("ÔŐ / µ / 7")),
        {QStringLiteral("Ω")},
    };
    for (const QStringList &alternatives : alternativeSets) {
        EventMatcher matcher;
        for (int b = 0; b < 256; ++b) {
            // The trailing s lets an alternative such as "ss" match across the byte and the letter
            // after it.
            const QByteArray event = "x" + QByteArray(1, static_cast<char>(b)) + "s";
            // The expected result folds both the decoded event and each alternative, then tests
            // for a substring.
            const QString text = FoldLetters(Windows1250::decode(event));
            bool expected = false;
            for (const QString &a : alternatives)
                expected = expected || text.contains(FoldLetters(a));
            ASSERT_EQ(matcher.matches(event, alternatives, true), expected)
                << b << " / " << alternatives.join('|').toStdString();
        }
    }
}
