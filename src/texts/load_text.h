#pragma once

#include <QString>
#include <span>

// One entry of a build's text table: every text the user sees has a number.
struct TextEntry {
    int number;
    const char *text; // UTF-8
};

std::span<const TextEntry> EnglishTextTable();
std::span<const TextEntry> SlovakTextTable();

// The text of a number in the language this program was built with; an empty
// text for a number the table does not hold. Each build links one definition.
QString LoadText(int number);

// The language of the linked table ("en", "sk"), for what the program takes
// from elsewhere in the same language (Qt's own button texts).
QString TextLanguage();

// Looks a number up in a table (sorted by number).
QString LookUpText(std::span<const TextEntry> table, int number);
