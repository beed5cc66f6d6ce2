#pragma once

#include <QString>

// Where the program keeps its settings, database, register files and
// reports. Portable, as the Windows program did: beside the executable, when
// that folder already holds the data (ModulZOR.INI or DBZamkov) or carries the
// marker file kPortableMarker and may be written. Otherwise a folder of the
// user's own ($XDG_DATA_HOME/ModulZOR, by default ~/.local/share/ModulZOR), also
// when the executable's folder is writable but merely on the PATH, such as
// ~/.local/bin.
inline constexpr char kPortableMarker[] = "ModulZOR.portable";

struct DataFolderChoice {
    QString folder; // with a trailing "/"; empty on failure
    bool installed = false;
    QString failure; // why no usable folder was found, for the operator
};

// xdgDataHome and home are the environment's values (empty when unset).
// Creates the per-user folder when it is chosen and does not exist yet.
DataFolderChoice ChooseDataFolder(const QString &executableDir, const QString &xdgDataHome, const QString &home);
