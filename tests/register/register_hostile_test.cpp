// Damaged and hostile register files: lines of megabytes and files without
// any line end are read in pieces of a few kilobytes, the same pieces forward
// and backward, and the newest moment comes from the file's tail alone.

#include "register/register_file.h"
#include "register/register_filter.h"
#include "register/register_pager.h"
#include "register/register_reader.h"
#include "storage/date_formats.h"
#include "support/locale_guard.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using Piece = std::tuple<qint64, QByteArray, bool>; // start, bytes, cut

std::vector<Piece> forwardPieces(QFile &file)
{
    std::vector<Piece> out;
    ForwardLineReader reader(file, 0);
    qint64 start = 0;
    QByteArrayView line;
    while (reader.next(start, line))
        out.emplace_back(start, line.toByteArray(), reader.cut());
    return out;
}

std::vector<Piece> backwardPieces(QFile &file)
{
    std::vector<Piece> out;
    BackwardLineReader reader(file, file.size());
    qint64 start = 0;
    QByteArrayView line;
    while (reader.previous(start, line))
        out.emplace(out.begin(), start, line.toByteArray(), reader.cut());
    return out;
}

} // namespace

TEST(HostileRegister, LongLinesReadInTheSamePiecesBothWays)
{
    const QByteArray normal = "13.12.2026\t8:05\tAnn\r\n";
    struct Row {
        const char *what;
        QByteArray bytes;
    };
    const QByteArray huge(1'000'003, 'x');
    const Row rows[] = {
        {"a line of a megabyte among normal lines", normal + normal + huge + "\r\n" + normal},
        {"no line end at all", huge},
        {"a long tail without a line end", normal + huge.left(3 * kLinePiece + 17)},
        {"a line end right on a piece boundary", QByteArray(kLinePiece * 2, 'y') + "\n" + normal},
        {"lines just shorter than a piece across a boundary",
         QByteArray(kLinePiece - 10, 'a') + "\n" + QByteArray(kLinePiece - 3, 'b') + "\r\n" + normal},
        {"a file ending on a boundary", QByteArray(kLinePiece * 3, 'z')},
        {"ordinary", normal + normal},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        dir.write("r.log", r.bytes);
        QFile file(dir.file("r.log"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::vector<Piece> forward = forwardPieces(file);
        EXPECT_EQ(forward, backwardPieces(file));
        // The pieces cover the file, parted only by line ends; none is long,
        // and lines of normal length come out whole.
        qint64 at = 0;
        for (const auto &[start, bytes, cut] : forward) {
            const QByteArray gap = r.bytes.mid(at, start - at);
            EXPECT_TRUE(gap.isEmpty() || gap == "\n" || gap == "\r\n") << start;
            EXPECT_EQ(r.bytes.mid(start, bytes.size()), bytes);
            EXPECT_LT(bytes.size(), 2 * kLinePiece);
            EXPECT_EQ(cut && bytes == normal.chopped(2), false);
            at = start + bytes.size();
        }
        const QByteArray last = r.bytes.mid(at);
        EXPECT_TRUE(last.isEmpty() || last == "\n" || last == "\r\n");
    }
}

TEST(HostileRegister, ViewerAndNewestMomentOnAFileOfOneEndlessLine)
{
    const LocaleGuard locale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    TempDir dir;
    const QByteArray normal = "13.12.2026\t8:05\tAnn\r\n";
    dir.write("r.log", normal + QByteArray(3'000'000, 'q') + "\r\n" + normal + QByteArray(2'000'000, 'w'));

    const NewestStored s = NewestStoredMoment(dir.file("r.log"));
    // Its newest complete line lies megabytes back: the tail alone is read,
    // and the download is told it cannot know what is stored.
    EXPECT_TRUE(s.tornTail);
    EXPECT_TRUE(s.hasLine);
    EXPECT_FALSE(s.momentRead);

    QFile file(dir.file("r.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    RegisterPager pager(file);
    pager.setPageSize(20);
    pager.goToEnd();
    ASSERT_FALSE(pager.page().isEmpty());
    for (const RegisterLine &line : pager.page()) {
        EXPECT_TRUE(line.Cut);
        EXPECT_LE(line.Event.size(), kKeptLineBytes);
        EXPECT_TRUE(EventDisplayText(line).endsWith("[...]"));
    }
    pager.backward(0);
    ASSERT_GE(pager.page().size(), 2);
    EXPECT_EQ(pager.page().at(0).Event, "Ann");
    EXPECT_FALSE(pager.page().at(0).Cut);
    EXPECT_TRUE(pager.page().at(1).Cut);
}
