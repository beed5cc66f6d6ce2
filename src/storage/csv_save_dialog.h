#pragma once

#include "core/prompter.h"

#include <QChar>
#include <QString>

// Asks where to save a table for a spreadsheet, offering semicolons and
// commas as the separator; the one the regional settings expect is offered
// first. Empty when cancelled; *separator is the chosen one.
QString AskCsvSavePath(Prompter &prompter, const QString &initialName, QChar *separator);
