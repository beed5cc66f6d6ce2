#pragma once

#include "core/prompter.h"

#include <QList>
#include <QPair>
#include <QString>

// One entry of a file dialog's filter: a description and its patterns
// separated by ";" (for example "All files" with "*.*").
using FileFilterEntry = QPair<QString, QString>;

// The filter in the form the dialogs take: "All files (*)" ...; "*.*" means
// every file, also one without an extension.
QString DialogFilter(const QList<FileFilterEntry> &entries);

// The open dialog: the chosen file must exist. Empty when cancelled.
QString OpenFileDialog(Prompter &prompter, const QString &initialName, const QList<FileFilterEntry> &filter);
// The save dialog: the folder must exist; an existing file is overwritten only
// after the operator agreed. Empty when cancelled.
QString SaveFileDialog(Prompter &prompter, const QString &initialName, const QList<FileFilterEntry> &filter);
