#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt asks for the texts of its standard buttons (OK, Cancel, Yes, No, ...) in
// the context "QPlatformTheme", and under the GNOME theme in "QGnomeTheme".
// Some of Qt's catalogues, the Slovak one among them, still hold these texts
// only under "QDialogButtonBox", where Qt used to ask for them, with the same
// source texts. Asked in one of the newer contexts, this translator answers
// from the older one of the same catalogue. It is installed before the
// catalogue, so that a catalogue holding the newer contexts is asked first.
class StandardButtonTexts : public QTranslator {
public:
    StandardButtonTexts(const QTranslator &catalogue, QObject *parent) : QTranslator(parent), catalogue_(catalogue) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        if (qstrcmp(context, "QPlatformTheme") != 0 && qstrcmp(context, "QGnomeTheme") != 0)
            return QString();
        return catalogue_.translate("QDialogButtonBox", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator &catalogue_;
};

} // namespace

bool InstallQtTranslations(QCoreApplication &app, const QString &language)
{
    if (language.isEmpty() || language == QLatin1String("en"))
        return true;
    // "qt_<language>" gathers the catalogues of all Qt modules in that language.
    auto *catalogue = new QTranslator(&app);
    if (!catalogue->load(QStringLiteral("qt_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalogue;
        return false;
    }
    QCoreApplication::installTranslator(new StandardButtonTexts(*catalogue, &app));
    return QCoreApplication::installTranslator(catalogue);
}
