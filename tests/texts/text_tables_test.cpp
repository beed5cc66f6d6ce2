/*
 * Checks the English and Slovak text tables and the LoadText lookup. The first test checks the
 * number lists: matching, sorted, unique, starting at 100, with no empty text. The second compares
 * exact texts, leading and trailing blanks included. The third checks LoadText against the English
 * table and its empty answer for an unknown number.
 */
#include "texts/load_text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

// Keeps only the numbers, in table order, so that the two tables compare as plain vectors.
std::vector<int> numbersOf(std::span<const TextEntry> table)
{
    std::vector<int> out;
    for (const auto &e : table)
        out.push_back(e.number);
    return out;
}

} // namespace

TEST(TextTables, BothLanguagesCarryTheSameNumbersInAscendingOrder)
{
    const auto en = numbersOf(EnglishTextTable());
    const auto sk = numbersOf(SlovakTextTable());
    // Equal vectors mean the same numbers in the same order, so the later checks on en hold for sk
    // as well.
    EXPECT_EQ(en, sk);
    // The 365 texts of the original table end at 3706; the program's own
    // texts follow above it.
    EXPECT_EQ(std::count_if(en.begin(), en.end(), [](int n) { return n <= 3706; }), 365);
    EXPECT_TRUE(std::is_sorted(en.begin(), en.end()));
    // A duplicate makes the set smaller than the vector, which is_sorted alone would let through.
    EXPECT_EQ(std::set<int>(en.begin(), en.end()).size(), en.size()) << "a number appears twice";
    EXPECT_EQ(en.front(), 100);
    for (const auto &e : EnglishTextTable())
        EXPECT_FALSE(QString::fromUtf8(e.text).isEmpty()) << e.number;
    for (const auto &e : SlovakTextTable())
        EXPECT_FALSE(QString::fromUtf8(e.text).isEmpty()) << e.number;
}

TEST(TextTables, TextsKeepTheirBlanksQuotesAndLetters)
{
    struct Case {
        int number;
        const char *english;
        const char *slovak;
    };
    const Case cases[] = {
        {1000, " - Warning", " - Varovanie"},
        {3517, " Identificator", "  Identifikátor "},
        {3518, "Owner                 ", "Majiteľ                  "},
        {1115, "Use Programming module PPM", "Použiť programátor prenosového média "},
        {3600, "Critical error has appeared while opening communication port",
         "Kriticka chyba bola pri otvorení komunikačného portu"},
    };
    for (const auto &c : cases) {
        // Expected texts are decoded from UTF-8 literals, so accented letters compare as text.
        EXPECT_EQ(LookUpText(EnglishTextTable(), c.number), QString::fromUtf8(c.english)) << c.number;
        EXPECT_EQ(LookUpText(SlovakTextTable(), c.number), QString::fromUtf8(c.slovak)) << c.number;
    }
    EXPECT_TRUE(LookUpText(EnglishTextTable(), 1623).contains("\"\"Office 12\"\""));
}

TEST(TextTables, LoadTextAnswersFromTheLinkedTableAndEmptyForUnknownNumbers)
{
    EXPECT_EQ(LoadText(107), "Cancel");
    EXPECT_EQ(LoadText(99), QString());
    EXPECT_EQ(LoadText(101), "Continue?");
    EXPECT_EQ(LoadText(3706), LookUpText(EnglishTextTable(), 3706));
    EXPECT_EQ(LoadText(3706), "Free software, built for installers of door locks");
}
