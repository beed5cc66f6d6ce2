/*
 * Checks that FoldLetters turns each Latin letter of the Windows-1250 code page into one or more
 * plain capitals A to Z and leaves every other character as it is. Windows1250Folding does the
 * same on single bytes, so for all 256 bytes its result must equal the encoded folded text.
 */
#include "storage/letter_folding.h"
#include "storage/windows1250.h"

#include <gtest/gtest.h>

TEST(LetterFolding, EveryWindows1250LetterBecomesItsPlainCapital)
{
    const Windows1250Folding folding;
    int letters = 0;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const QString c = Windows1250::decode(&byte, 1);
        const QString folded = FoldLetters(c);
        SCOPED_TRACE(c.toStdString());
        // The byte table agrees with the text.
        EXPECT_EQ(folding.of(byte), Windows1250::encode(folded));
        // Characters that are not letters, or not Latin ones, must come back unchanged.
        if (!c[0].isLetter() || c[0].script() != QChar::Script_Latin) {
            EXPECT_EQ(folded, c);
            continue;
        }
        ++letters;
        ASSERT_FALSE(folded.isEmpty());
        for (const QChar f : folded)
            EXPECT_TRUE(f >= QLatin1Char('A') && f <= QLatin1Char('Z')) << folded.toStdString();
        // Small and capital letters fold alike.
        EXPECT_EQ(FoldLetters(c.toLower()), folded);
        EXPECT_EQ(FoldLetters(c.toUpper()), folded);
    }
    EXPECT_GT(letters, 100); // the code page's Latin letters were all seen

    const struct {
        const char *text;
        const char *folded;
    } cases[] = {
        {"ľščťžýáíéúäôňďĺŕ", "LSCTZYAIEUAONDLR"},     {"ĽŠČŤŽÝÁÍÉÚÄÔŇĎĹŔ", "LSCTZYAIEUAONDLR"},
        {"Łódź Đurđevac", "LODZ DURDEVAC"},           {"Straße őű ąę şţ ů ă", "STRASSE OU AE ST U A"},
        {"Novák 12 / !7! µ §", "NOVAK 12 / !7! µ §"},
    };
    // ß becomes the two letters SS, while digits, punctuation, µ and § stay as they are.
    for (const auto &c : cases)
        EXPECT_EQ(FoldLetters(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}
