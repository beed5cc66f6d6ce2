#pragma once

#include "core/app_context.h"

#include <QString>

// The settings file's one section.
inline constexpr const char *kSettingsSection = "Inicializacia";

// The program's folder with a trailing "/".
QString AppDirFor(const QString &executableDir);

// Fixes AppDir, SettingsFile, AlarmFile and DatabaseDir from the executable's
// folder and loads the vote texts.
void FixProcessValues(AppContext &ctx, const QString &executableDir);

// Creates the database folder (errors ignored: the database then shows empty),
// removes copies that interrupted saves left beside the program's files, and
// reads the option that forbids sending the lock name.
void PrepareDatabaseAndOptions(AppContext &ctx);

// Whether a port was ever chosen ("CommPort" holds a name): a first start
// opens none and offers the ports that exist.
bool PortChosen(const QString &settingsFile);

// The port the start-up opens: "CommPort" trimmed, "Com2" when empty; always
// written back.
QString PortForStartUp(const QString &settingsFile);

// What the start-up says before it opens the configuration because the port
// could not be opened: the device's path and what went wrong.
QString PortStartupFailureText(const QString &port, const QString &failure);

// The directory part of a path with its trailing "/"; empty without one.
QString FileFolder(const QString &path);

// The application title shown in captions and message boxes.
QString ApplicationTitle();
// The name of this build's desktop entry without ".desktop" ("modulzor-en",
// "modulzor-sk"): docks and Wayland match the windows to their launcher by it.
QString DesktopFileName();
// "4.5": major and minor as plain integers.
QString VersionText();
