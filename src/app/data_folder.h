#pragma once

#include <QString>

// Where the program keeps its settings, database, register files and
// reports. Portable, as the Windows program did: beside the executable, when
// that folder already holds the data or may be written. Installed: a folder of
// the user's own ($XDG_DATA_HOME/ModulZOR, by default ~/.local/share/ModulZOR)
// when the executable lives in a folder the user cannot write, such as /usr/bin.
struct DataFolderChoice {
    QString folder;    // with a trailing "/"; empty on failure
    bool installed = false;
    QString failure;   // why no usable folder was found, for the operator
};

// xdgDataHome and home are the environment's values (empty when unset).
// Creates the per-user folder when it is chosen and does not exist yet.
DataFolderChoice ChooseDataFolder(const QString &executableDir, const QString &xdgDataHome,
                                  const QString &home);
