#pragma once

#include <QDateTime>
#include <QString>

class Clock;
class CurrentLock;
class Prompter;

// "<archive folder><lock> 2008_03_23_13_27.TXT"
QString SuggestedExportName(const QString &settingsFile, const QString &popis, const QDateTime &when);

// Asks for a file and writes the current lock's key list into it as text
// (Windows-1250, CR LF), offering one retry after a failure. True when the
// file was written. Changes neither the lock nor the settings.
bool ExportKeyListText(Prompter &prompter, const Clock &clock, const QString &settingsFile, const CurrentLock &lock);
