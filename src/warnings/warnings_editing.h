#pragma once

#include "storage/lock_file.h"
#include "warnings/warning_list.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Prompter;

// What the buttons of the warnings dialog and the main window's "Set warning"
// do, with every question asked through the prompter. Each change is saved at
// once.

// Asks for an identifier until it is valid and new (or the answer is empty),
// then for the note, and adds the warning. Returns the added identifier, or an
// empty text when nothing was added.
QString AddWarning(Warnings &warnings, Prompter &prompter, const QDateTime &now);

// Removes the warnings of the selected list lines without asking and saves
// once. False (with text 3210) when nothing is selected.
bool DeleteWarnings(Warnings &warnings, Prompter &prompter, const QStringList &selectedLines);

// Asks for a new note of the one selected warning. Returns the warning's new
// list line, or an empty text when nothing changed.
QString ChangeWarningNote(Warnings &warnings, Prompter &prompter, const QStringList &selectedLines);

// Puts a warning on every key of the selected key-list lines that has none
// yet, with the key's owner data as the note. Returns how many were added.
int SetWarningsForKeys(Warnings &warnings, Prompter &prompter, const KeyList &keys, const QStringList &selectedLines);
