#pragma once

#include "core/app_context.h"

#include <QString>

// What the configuration dialog shows in its port box for a stored "CommPort":
// the number after "Com" ("0" when there is none), or a device path as stored.
QString PortBoxTextFromSetting(const QString &commPort);

// The port name that a text typed into the port box stands for: a device path
// as typed, otherwise "Com" followed by the trimmed text.
QString PortNameFromBox(const QString &boxText);

// The configuration dialog's OK. Reopens the port only when it changed (or the
// current one is closed); on failure the old port stays in use and the message
// for the operator is returned. Empty result: accepted.
QString ApplyConfiguration(AppContext &ctx, const QString &boxText, bool noLockNameOnSend);

// The check box "verify after sending": kept in the context and as
// "OverPoOdoslani" in the settings.
void ApplyVerifyAfterSend(AppContext &ctx, bool verify);
