/*
 * Turns filter entries into the string Qt file dialogs take and passes it, together with the
 * initial name, to the Prompter's open or save call.
 */
#include "app/file_dialogs.h"

#include <QStringList>

QString DialogFilter(const QList<FileFilterEntry> &entries)
{
    QStringList parts;
    for (const auto &[description, patterns] : entries) {
        QStringList globs;
        for (const QString &p : patterns.split(';', Qt::SkipEmptyParts))
            globs << (p.trimmed() == "*.*" ? QStringLiteral("*") : p.trimmed());
        parts << description + " (" + globs.join(' ') + ")";
    }
    // Entries are separated by ";;", for example "A (*.a);;B (*.b)".
    return parts.join(";;");
}

QString OpenFileDialog(Prompter &prompter, const QString &initialName, const QList<FileFilterEntry> &filter)
{
    return prompter.openFile(initialName, DialogFilter(filter));
}

QString SaveFileDialog(Prompter &prompter, const QString &initialName, const QList<FileFilterEntry> &filter)
{
    return prompter.saveFile(initialName, DialogFilter(filter));
}
