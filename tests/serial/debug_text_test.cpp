/*
 * Checks how text is planned into the debug box and then applied to it. MakeDebugTextEdit takes
 * only the box's current length and the new text, and ApplyDebugTextEdit applies that plan to the
 * box's contents. The table covers line breaks, backspaces and control codes, and the second test
 * covers trimming a full box.
 */
#include "serial/debug_text.h"

#include <gtest/gtest.h>

TEST(DebugText, AppendTable)
{
    struct Row {
        const char *name;
        QString box, text, result;
    };
    const Row rows[] = {
        {"line break", "", "AB\r\nC", "AB\r\nC"},
        {"lone CR becomes a line break", "x", "A\rB", "xA\r\nB"},
        {"lone LF vanishes", "", "A\nB", "AB"},
        {"leading backspace replaces the last character", "PQ", QString("\bX"), "PX"},
        {"two leading backspaces still replace one", "PQ", QString("\b\bX"), "PX"},
        {"backspace inside the text", "P", QString("AB\bC"), "PAC"},
        {"backspace after a character, then at the front", "PQ", QString("A\b\bX"), "PX"},
        {"leading backspace on an empty box", "", QString("\bX"), "X"},
        {"NUL and code 1", "", QString::fromLatin1("a\0b\x01", 4), "a b!"},
        {"nothing", "abc", "", "abc"},
    };
    // Each row starts from its own box text, so backspaces at the front of the new text can only
    // reach the row's box.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ApplyDebugTextEdit(r.box, MakeDebugTextEdit(r.box.size(), r.text)), r.result);
    }
}

TEST(DebugText, FullBoxLosesItsOldestCharacters)
{
    QString box(kDebugTextLimit, 'a');
    // Every character before index kDebugTextDrop is 'a', so a front of 'b' after the edit shows
    // exactly that many were dropped.
    box[kDebugTextDrop] = 'b'; // the first character that survives
    const DebugTextEdit edit = MakeDebugTextEdit(box.size(), "Z");
    EXPECT_EQ(edit.dropFromStart, 4096);
    const QString after = ApplyDebugTextEdit(box, edit);
    EXPECT_EQ(after.size(), kDebugTextLimit - kDebugTextDrop + 1);
    EXPECT_EQ(after.front(), QChar('b'));
    EXPECT_EQ(after.back(), QChar('Z'));

    // One short of the limit, one more character only reaches kDebugTextLimit, and nothing is
    // dropped.
    EXPECT_EQ(MakeDebugTextEdit(kDebugTextLimit - 1, "Z").dropFromStart, 0);
}
