/*
 * Checks the Windows1250 decode and encode functions against all 256 byte values, against Qt's own
 * windows-1250 codec, on Slovak letters, and on characters the code page lacks. Each such
 * character must encode to exactly one question mark. charactersOutside must list each of them
 * once.
 */
#include "storage/windows1250.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

TEST(Windows1250, EveryByteDecodesToOneUnitAndEncodesBack)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Windows1250::decode(all);
    // A size of 256 means no byte is dropped or widened into two units; encoding back to the same
    // bytes then proves the mapping is one-to-one.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Windows1250::encode(text), all);
}

TEST(Windows1250, AgreesWithTheSystemCodec)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QStringDecoder system("windows-1250");
    ASSERT_TRUE(system.isValid());
    // The system codec is checked as valid first, so a platform without windows-1250 fails at the
    // assertion rather than comparing against an empty decode.
    EXPECT_EQ(Windows1250::decode(all), system.decode(all));
}

TEST(Windows1250, SlovakLettersAndLostCharacters)
{
    const QString owner = QString::fromUtf8("Ďurčo Ľubomír, Šťastná Žofia");
    const QByteArray bytes = Windows1250::encode(owner);
    EXPECT_EQ(bytes, QByteArray("\xCF"
                                "ur\xE8o \xBC"
                                "ubom\xEDr, \x8A\x9D"
                                "astn\xE1 \x8E"
                                "ofia"));
    EXPECT_EQ(Windows1250::decode(bytes), owner);
    // Outside the code page: one "?" per character, also beyond the BMP.
    EXPECT_EQ(Windows1250::encode(QString::fromUtf8("a€b→c😀d")), QByteArray("a\x80"
                                                                            "b?c?d"));
}

TEST(Windows1250, CharactersOutsideEachOnceInOrder)
{
    EXPECT_EQ(Windows1250::charactersOutside(QString::fromUtf8("Šťastná Žofia ? €")), QString());
    // The repeated ñ and Ω appear once each, in order of first appearance, and the emoji counts as
    // one character despite being a surrogate pair; in the line above, ? and € lie inside the code
    // page, so nothing is outside.
    EXPECT_EQ(Windows1250::charactersOutside(QString::fromUtf8("Señor Ωmega ñ→😀Ω")), QString::fromUtf8("ñΩ→😀"));
}
