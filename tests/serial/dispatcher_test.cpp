/*
 * Drives ReceiveDispatcher through a fake port that returns one prepared piece per read, and
 * checks what the passes of DispatchReceived leave behind: the ReplyOk flag, the identifiers
 * handed to the three key hooks, the unfinished line in LineBuffer and the text in CaptureBuffer.
 * Feed builds a fresh dispatcher for each table case, sets its window flags and starting line, and
 * reads until every piece is taken. The other tests cover the two buffer limits, hooks that throw
 * or call back into the dispatcher, sending with the traffic hooks, absent and closed ports, and a
 * link lost in the middle of a line.
 */
#include "core/serial_port.h"
#include "serial/receive_dispatcher.h"
#include "support/fake_clock.h"

#include <QList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A port that hands out one prepared piece per read.
class PiecePort : public SerialPort {
public:
    QList<QByteArray> pieces;
    QByteArray written;
    bool open = true;
    bool Opened() const override { return open; }
    // A closed or drained port reads as empty, and a closed port keeps its pieces unread.
    QByteArray CommInput() override { return open && !pieces.isEmpty() ? pieces.takeFirst() : QByteArray(); }
    void CommOutput(const QByteArray &bytes) override
    {
        // Writes to a closed port are lost, so an empty written shows that nothing went out.
        if (open)
            written += bytes;
    }
    QString portname() const override { return QStringLiteral("test"); }
};

// Sixteen characters; the key lines below put it after "K=".
const QByteArray kId = "0123456789ABCDEF";

// Everything a case can observe, in the order the table writes its expected values.
struct Effects {
    bool replyOk = false;
    QStringList search, properties, touched; // identifiers each hook received
    QString lineBuffer;
    QString captureBuffer;
};

// Table fields in order: name, pieces, the three flags, the starting LineBuffer and the expected
// Effects.
struct Case {
    const char *name;
    QList<QByteArray> pieces;
    bool captureOn = false;
    bool keyPropertiesOpen = false;
    bool keySearchOpen = false;
    QString lineBufferBefore;
    Effects expect;
};

// A fresh clock, port and dispatcher per case, so no state carries over from one row to the next.
Effects Feed(const Case &c)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    Effects got;
    d.onKeySearchKey = [&](const QString &id) { got.search << id; };
    d.onKeyPropertiesKey = [&](const QString &id) { got.properties << id; };
    d.onTouchedKey = [&](const QString &id) { got.touched << id; };
    d.CaptureOn = c.captureOn;
    d.KeyPropertiesOpen = c.keyPropertiesOpen;
    d.KeySearchOpen = c.keySearchOpen;
    d.LineBuffer = c.lineBufferBefore;
    port.pieces = c.pieces;
    // Passes repeat until the port has handed out every piece, however many reads each pass makes.
    while (!port.pieces.isEmpty())
        d.DispatchReceived();
    got.replyOk = d.ReplyOk;
    got.lineBuffer = d.LineBuffer;
    got.captureBuffer = d.CaptureBuffer;
    return got;
}

// One piece per byte, so "K=", the 16-character id, " +" and CR LF arrive as 22 separate reads.
QList<QByteArray> Bytewise(const QByteArray &text)
{
    QList<QByteArray> out;
    for (char c : text)
        out << QByteArray(1, c);
    return out;
}

// Every byte value from 0 to 255 twice, with line breaks, a malformed key line and stray CR and
// LF. The table expects only a lone "\n" to remain in the line and no hook to fire.
QByteArray Garbage()
{
    QByteArray g;
    for (int i = 0; i < 256; ++i)
        g += char(i);
    return g + "\r\n" + g + "K=\x01\x02\r\n\r\r\n\n";
}

} // namespace

TEST(Dispatcher, LineRulesTable)
{
    const QString id = QString::fromLatin1(kId);
    // Pieces run through the line rules: OK counts only at the start of a line whose CR LF has
    // arrived, and keys are reported to onTouchedKey. The 2999-byte case puts OK in the middle of
    // an overlong line that is thrown away. After 3001 bytes the buffer has already been emptied,
    // so the OK starts a fresh line. In the capture case the starting "O" stays untouched, all
    // text goes to CaptureBuffer, and no hook fires.
    const QList<Case> cases = {
        {"OK in two pieces", {"O", "K\r\n"}, false, false, false, {}, {true, {}, {}, {}, "", ""}},
        {"longer word starting with OK", {"OKAY\r\n"}, false, false, false, {}, {true, {}, {}, {}, "", ""}},
        {"lower-case ok", {"ok\r\n"}, false, false, false, {}, {false, {}, {}, {}, "", ""}},
        {"OK not at line start", {" OK\r\n"}, false, false, false, {}, {false, {}, {}, {}, "", ""}},
        {"line without end waits", {"OK"}, false, false, false, {}, {false, {}, {}, {}, "OK", ""}},
        {"other line dropped, key reported",
         {"abc\r\nK=" + kId + "xy\r\n"},
         false,
         false,
         false,
         {},
         {false, {}, {}, {id}, "", ""}},
        {"OK before a key line is dropped with it",
         {"abc\r\nOK\r\nK=" + kId + "xy\r\n"},
         false,
         false,
         false,
         {},
         {false, {}, {}, {id}, "", ""}},
        {"OK first, then a key", {"OK\r\nK=" + kId + "xy\r\n"}, false, false, false, {}, {true, {}, {}, {id}, "", ""}},
        {"key inside a line", {"zzK=" + kId + "12\r\n"}, false, false, false, {}, {false, {}, {}, {id}, "", ""}},
        {"key of exactly 20 characters is dropped",
         {"K=" + kId + "\r\n"},
         false,
         false,
         false,
         {},
         {false, {}, {}, {}, "", ""}},
        {"20-character key followed by more text counts",
         {"K=" + kId + "\r\nOK\r\n"},
         false,
         false,
         false,
         {},
         {true, {}, {}, {id}, "", ""}},
        {"short key line followed by more text",
         {"K=12345\r\nOK\r\nzzzzzzzzzz\r\n"},
         false,
         false,
         false,
         {},
         {true, {}, {}, {}, "", ""}},
        {"key line split at every byte",
         Bytewise("K=" + kId + " +\r\n"),
         false,
         false,
         false,
         {},
         {false, {}, {}, {id}, "", ""}},
        {"CR and LF in separate pieces", {"OK\r", "\n"}, false, false, false, {}, {true, {}, {}, {}, "", ""}},
        {"search window open only", {"K=" + kId + " +\r\n"}, false, false, true, {}, {false, {id}, {}, {id}, "", ""}},
        {"both boxes open", {"K=" + kId + " +\r\n"}, false, true, true, {}, {false, {id}, {id}, {id}, "", ""}},
        {"text before an unfinished key line",
         {"abc\r\nK=0123"},
         false,
         false,
         false,
         {},
         {false, {}, {}, {}, "K=0123", ""}},
        {"capture keeps the unfinished line",
         {"K\r\n", "K=" + kId + " +\r\n"},
         true,
         false,
         false,
         "O",
         {false, {}, {}, {}, "O", "K\r\nK=" + id + " +\r\n"}},
        {"overlong line is emptied",
         {QByteArray(2999, 'x'), "OK\r\n"},
         false,
         false,
         false,
         {},
         {false, {}, {}, {}, "", ""}},
        {"after an overflow the next line counts",
         {QByteArray(3001, 'x'), "OK\r\n"},
         false,
         false,
         false,
         {},
         {true, {}, {}, {}, "", ""}},
        {"binary garbage", {Garbage()}, false, false, false, {}, {false, {}, {}, {}, "\n", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Effects got = Feed(c);
        EXPECT_EQ(got.replyOk, c.expect.replyOk);
        EXPECT_EQ(got.search, c.expect.search);
        EXPECT_EQ(got.properties, c.expect.properties);
        EXPECT_EQ(got.touched, c.expect.touched);
        EXPECT_EQ(got.lineBuffer, c.expect.lineBuffer);
        EXPECT_EQ(got.captureBuffer, c.expect.captureBuffer);
    }
}

// After "O" and then "K", ReplyOk is still false. It turns true only on the pass that brings the
// CR LF.
TEST(Dispatcher, ReplyOkOnlyWhenTheLineIsComplete)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    port.pieces = {"O", "K", "\r\n"};
    d.DispatchReceived();
    d.DispatchReceived();
    EXPECT_FALSE(d.ReplyOk);
    d.DispatchReceived();
    EXPECT_TRUE(d.ReplyOk);
}

// A piece is appended only if the buffer stays below the limit, and a piece that would reach it is
// dropped whole. 29990 + 10 reaches 30000 and is dropped, 29990 + 9 = 29999 is kept, and 29999 + 1
// is dropped.
TEST(Dispatcher, CaptureBufferStaysBelowItsLimit)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    d.CaptureOn = true;
    d.CaptureBuffer = QString(29990, 'a');
    port.pieces = {QByteArray(10, 'b'), QByteArray(9, 'c'), QByteArray(1, 'd')};
    d.DispatchReceived();
    EXPECT_EQ(d.CaptureBuffer.size(), 29990); // would reach 30000: dropped whole
    d.DispatchReceived();
    EXPECT_EQ(d.CaptureBuffer.size(), 29999);
    EXPECT_TRUE(d.CaptureBuffer.endsWith("ccccccccc"));
    d.DispatchReceived();
    EXPECT_EQ(d.CaptureBuffer.size(), 29999);

    // A flood in capture mode never grows the buffer past the limit.
    d.CaptureBuffer.clear();
    // 100 pieces of 2048 bytes each, 204800 bytes in all with no line break, and none of it lands
    // in LineBuffer.
    for (int i = 0; i < 100; ++i)
        port.pieces << QByteArray(2048, 'z');
    while (!port.pieces.isEmpty())
        d.DispatchReceived();
    EXPECT_LT(d.CaptureBuffer.size(), ReceiveDispatcher::kCaptureLimit);
    EXPECT_TRUE(d.LineBuffer.isEmpty());
}

TEST(Dispatcher, ChatterNeverGrowsTheLineBuffer)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    // 200 pieces of 97 copies of one printable character each, 19400 bytes with no line break.
    for (int i = 0; i < 200; ++i)
        port.pieces << QByteArray(97, char('!' + i % 90));
    while (!port.pieces.isEmpty()) {
        d.DispatchReceived();
        // The limit must hold after every pass, not just at the end.
        ASSERT_LE(d.LineBuffer.size(), ReceiveDispatcher::kLineLimit);
    }
    // The CR LF ends the junk line, so the OK that follows starts a line of its own.
    port.pieces = {"\r\nOK\r\n"};
    d.DispatchReceived();
    EXPECT_TRUE(d.ReplyOk);
}

// The hook throws on its first call. Both passes still return normally, the hook still runs for
// the second key line, and the OK after it is still recognised. The throw costs that pass only,
// not the text behind it.
TEST(Dispatcher, FailingHookEndsOnlyThatPass)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    int calls = 0;
    d.onTouchedKey = [&](const QString &) {
        if (++calls == 1)
            throw std::runtime_error("window gone");
    };
    port.pieces = {"K=" + kId + " +\r\nK=" + kId + " +\r\n", "OK\r\n"};
    EXPECT_NO_THROW(d.DispatchReceived());
    EXPECT_NO_THROW(d.DispatchReceived());
    EXPECT_TRUE(d.ReplyOk);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(d.TouchedKeyId, QString::fromLatin1(kId));
}

// The hook runs DispatchReceived again inside a pass. Both ids still arrive in order, the OK in
// the third piece is seen, and no half line is left behind.
TEST(Dispatcher, HookThatReentersIsSafe)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    d.setPort(&port);
    QStringList touched;
    // The main window lets the event loop run from inside its handler, which
    // reads the link again in the middle of a pass.
    d.onTouchedKey = [&](const QString &id) {
        touched << id;
        d.DispatchReceived();
    };
    port.pieces = {"K=" + kId + " +\r\n", "K=FEDCBA9876543210 +\r\n", "OK\r\n"};
    d.DispatchReceived();
    EXPECT_EQ(touched, (QStringList{QString::fromLatin1(kId), "FEDCBA9876543210"}));
    EXPECT_TRUE(d.ReplyOk);
    EXPECT_TRUE(d.LineBuffer.isEmpty());
}

TEST(Dispatcher, SendCommandAndTraffic)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    QStringList sent, received;
    d.onSentText = [&](const QString &t) { sent << t; };
    d.onReceivedText = [&](const QString &t) { received << t; };

    // The three SendCommand calls give three onSentText texts, including this one with no port,
    // but only the two made with a port reach written.
    d.SendCommand("V"); // no port yet: nothing happens, nothing breaks
    d.setPort(&port);
    d.SendCommand("V");
    d.SendCommand(QString::fromUtf8("O=\u017Dilina"));
    // Each command goes out as "@", the text and CR LF, and the Ž becomes the single byte 0x8E.
    EXPECT_EQ(port.written, QByteArray("@V\r\n@O=\x8Eilina\r\n"));
    EXPECT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.last(), QString::fromUtf8("@O=\u017Dilina\r\n"));

    // SendRaw writes the text alone, with no "@", no CR LF and no onSentText call.
    d.SendRaw("@");
    EXPECT_TRUE(port.written.endsWith("\r\n@"));
    EXPECT_EQ(sent.size(), 3); // typed characters are not echoed

    // The received text keeps one character per byte, and EncodeLineText turns it back into the
    // same bytes.
    port.pieces = {"\x8E\x98OK\r\n"};
    d.DispatchReceived();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].size(), 6); // one character per byte, whatever the byte
    EXPECT_EQ(received[0][0], QChar(0x017D));
    EXPECT_EQ(EncodeLineText(received[0]), QByteArray("\x8E\x98OK\r\n"));
}

// With no port and then a closed port, reads bring nothing and SendCommand writes nothing.
TEST(Dispatcher, ClosedOrMissingPortIsQuiet)
{
    FakeClock clock;
    PiecePort port;
    ReceiveDispatcher d(clock);
    d.DispatchReceived();
    d.setPort(&port);
    port.open = false;
    port.pieces = {"OK\r\n"};
    d.DispatchReceived();
    d.SendCommand("V");
    EXPECT_FALSE(d.ReplyOk);
    EXPECT_TRUE(port.written.isEmpty());
}

TEST(Dispatcher, WellFormedTrafficSplitAnywhere)
{
    // Device lines cut into two pieces at every byte boundary give the same
    // effects as the whole text in one piece.
    const QByteArray stream = "K=" + kId + " +\r\nOK\r\nK=FEDCBA9876543210 -\r\n";
    const QStringList keys{QString::fromLatin1(kId), "FEDCBA9876543210"};
    // Cuts run from 0 to the full length, so the empty first piece and the empty second piece are
    // both covered.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        Case c{"split", {stream.left(cut), stream.mid(cut)}, false, false, false, {}, {}};
        const Effects got = Feed(c);
        EXPECT_TRUE(got.replyOk);
        EXPECT_EQ(got.touched, keys);
        EXPECT_TRUE(got.lineBuffer.isEmpty());
    }
}

// The first half line "K=0142420" must be discarded whether the same port comes back or setPort
// switches to another one.
TEST(Dispatcher, HalfALineBeforeTheLossIsNotGluedToTheNext)
{
    // Half a key report, then the port closes itself during a read (the
    // adapter was pulled) and is opened again, or another port takes its
    // place: the report that comes next is read whole, not behind the
    // cut-off one.
    struct HangingPort : PiecePort {
        bool hangUp = false;
        QByteArray CommInput() override
        {
            // std::exchange clears hangUp, so only one read closes the port and that read returns
            // nothing.
            if (std::exchange(hangUp, false))
                open = false;
            return PiecePort::CommInput();
        }
    };
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another port" : "the same port opened again");
        FakeClock clock;
        ReceiveDispatcher d(clock);
        QStringList touched;
        d.onTouchedKey = [&touched](const QString &id) { touched << id; };
        HangingPort first;
        PiecePort second;
        d.setPort(&first);
        first.pieces = {"K=0142420"};
        d.DispatchReceived();
        PiecePort *next = &second;
        if (replaced) {
            d.setPort(&second);
        } else {
            first.hangUp = true;
            d.DispatchReceived();
            // A read on a port that has closed itself counts as one link loss.
            EXPECT_EQ(d.linkLosses(), 1u);
            first.open = true;
            next = &first;
        }
        next->pieces = {"K=" + kId + " +\r\n"};
        d.DispatchReceived();
        EXPECT_EQ(touched, QStringList{QString::fromLatin1(kId)});
    }
}
