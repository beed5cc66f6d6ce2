/*
 * Exercises the frmCommDebug window against a ReceiveDispatcher on a fake port. The tests check
 * the window's looks, that keys typed into the box go out on the link, how VlozText writes into
 * the box and trims it, and that traffic appears only while the window is open.
 */
#include "serial/debug_text.h"
#include "serial/frmCommDebug.h"
#include "serial/receive_dispatcher.h"
#include "support/fake_clock.h"
#include "support/fake_port.h"
#include "texts/load_text.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Members are built in declaration order, so the dispatcher exists before the window that takes
// it.
struct Rig {
    FakeClock clock;
    FakePort port;
    ReceiveDispatcher link{clock};
    QWidget main;
    frmCommDebug window{link, &main};
    Rig() { link.setPort(&port); }
};
} // namespace

TEST(CommDebug, Looks)
{
    Rig s;
    EXPECT_EQ(s.window.windowTitle(), LoadText(1500));
    EXPECT_FALSE(s.window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE((s.window.windowFlags() & Qt::Tool) == Qt::Tool); // not in the task bar
    EXPECT_TRUE(s.window.txtDebug()->font().bold());
    EXPECT_TRUE(s.window.txtDebug()->font().fixedPitch());
}

TEST(CommDebug, TypedCharactersGoToTheLine)
{
    Rig s;
    s.window.showOrRaise();
    QTest::keyClicks(s.window.txtDebug(), "@V");
    // Return sends the typed line with CR LF, and the box stays empty because typed characters are
    // not written into it.
    QTest::keyClick(s.window.txtDebug(), Qt::Key_Return);
    EXPECT_EQ(s.port.written, "@V\r\n");
    EXPECT_TRUE(s.window.txtDebug()->toPlainText().isEmpty());

    // Backspace acts on the box and sends nothing.
    s.window.VlozText("abc");
    QTest::keyClick(s.window.txtDebug(), Qt::Key_Backspace);
    EXPECT_EQ(s.window.txtDebug()->toPlainText(), "ab");
    EXPECT_EQ(s.port.written, "@V\r\n");
}

TEST(CommDebug, VlozTextInTheBox)
{
    Rig s;
    // The box shows a single "\n" where the text had CR LF.
    s.window.VlozText("AB\r\nC");
    EXPECT_EQ(s.window.txtDebug()->toPlainText(), "AB\nC");
    s.window.VlozText("Q");
    // The leading backspace replaces the Q, so the box ends in "CX".
    s.window.VlozText(QString("\bX"));
    EXPECT_EQ(s.window.txtDebug()->toPlainText(), "AB\nCX");

    s.window.txtDebug()->clear();
    s.window.VlozText(QString(kDebugTextLimit - 1, 'a') + "b");
    s.window.VlozText("Z");
    const QString box = s.window.txtDebug()->toPlainText();
    EXPECT_EQ(box.size(), kDebugTextLimit - kDebugTextDrop + 1);
    EXPECT_TRUE(box.endsWith("bZ"));

    // Lines of the register: every line break counts two characters, as the
    // text holds it, for the limit and for what is dropped.
    s.window.txtDebug()->clear();
    // Each line is 25 characters, CR LF counted as two, and the loop stops at the first total that
    // reaches the limit.
    const QString line = QString(23, 'f') + "\r\n";
    QString all;
    while (all.size() < kDebugTextLimit) {
        s.window.VlozText(line);
        all += line;
    }
    EXPECT_EQ(s.window.txtDebug()->toPlainText().replace("\n", "\r\n"), all);
    s.window.VlozText("Z");
    EXPECT_EQ(s.window.txtDebug()->toPlainText().replace("\n", "\r\n"), (all + "Z").mid(kDebugTextDrop));
}

TEST(CommDebug, ShowsTrafficWhileOpen)
{
    Rig s;
    // This line arrives while the window is hidden and never appears in it.
    s.port.incoming = "ignored\r\n";
    s.link.DispatchReceived(); // window not open yet
    s.window.showOrRaise();
    s.link.SendCommand("V");
    s.port.incoming = "OK\r\n";
    s.link.DispatchReceived();
    EXPECT_EQ(s.window.txtDebug()->toPlainText(), "@V\nOK\n");
    s.window.close();
    // Closing the window empties the box, so reopening it starts blank.
    s.window.showOrRaise();
    EXPECT_TRUE(s.window.txtDebug()->toPlainText().isEmpty());
}
