#pragma once

#include <QString>
#include <QStringList>

// A settings file brought over from the Windows program keeps its folders as
// Windows wrote them ("C:\Archív\Zámky\", "\\server\share\lock.ZM"). Here they
// name nothing, and used as they are they would put files with backslashes in
// their names into the current folder.

// Whether a stored path is one of those: a drive letter and a colon, or a
// backslash anywhere.
bool IsWindowsPath(const QString &path);

// The path, or empty (not set) when it is a Windows path.
QString PathSetting(const QString &stored);

// The path settings of the settings file that hold Windows paths, each as
// "key=value", for the line at start that says why they are not used.
QStringList WindowsPathSettings(const QString &settingsFile);
