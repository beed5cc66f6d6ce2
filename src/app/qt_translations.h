#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (the standard buttons OK, Cancel, Yes, No with their
// accelerators, the file and print dialogs) in the program's language, from
// the translations installed with Qt (the Debian package qt6-translations-l10n).
// English needs none. Call it before the first window is made: standard
// buttons take their texts when they are made. False when the language has
// no installed translation; Qt's texts then stay English.
bool InstallQtTranslations(QCoreApplication &app, const QString &language);
