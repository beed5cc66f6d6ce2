/*
 * Builds paths inside one QTemporaryDir by joining its path and a name with a slash. write creates
 * missing parent folders and writes nothing if the file cannot be opened, and read returns empty
 * bytes for a file it cannot open.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TempDir::TempDir() = default;

QString TempDir::file(const QString &name) const
{
    return dir_.path() + "/" + name;
}

void TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString full = file(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray TempDir::read(const QString &name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TempDir::tree() const
{
    QStringList out;
    QDirIterator it(path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(path().size());
    out.sort();
    return out;
}
