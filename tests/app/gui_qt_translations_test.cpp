#include "app/qt_translations.h"
#include "texts/load_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

QStringList standardButtonTexts()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QStringList texts;
    for (auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
        texts << box.button(b)->text();
    return texts;
}

void removeTranslators()
{
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

} // namespace

// The Slovak build shows Qt's standard buttons in Slovak, with accelerators.
// Qt asks for them in contexts its Slovak catalogue does not hold under that
// name; loading the catalogue alone leaves them English.
TEST(QtTranslations, StandardButtonsSpeakTheProgramsLanguage)
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(translations + "/qtbase_sk.qm"))
        GTEST_SKIP() << "Qt's Slovak translations are not installed in " << translations.toStdString();
    EXPECT_EQ(TextLanguage(), "en"); // these tests link the English table
    const QStringList english = standardButtonTexts();
    EXPECT_TRUE(InstallQtTranslations(*qApp, "en"));
    EXPECT_EQ(standardButtonTexts(), english);

    ASSERT_TRUE(InstallQtTranslations(*qApp, "sk"));
    const QStringList slovak = standardButtonTexts();
    // The GNOME theme asks in a context of its own.
    const QString gnomeCancel = QCoreApplication::translate("QGnomeTheme", "&Cancel");
    const QString fileDialog = QCoreApplication::translate("QFileDialog", "File &name:");
    removeTranslators();

    EXPECT_EQ(slovak, QStringList({"OK", QString::fromUtf8("Zrušiť"), QString::fromUtf8("Án&o"), "&Nie"}));
    EXPECT_EQ(gnomeCancel, QString::fromUtf8("&Zrušiť"));
    EXPECT_NE(fileDialog, "File &name:");
    EXPECT_EQ(standardButtonTexts(), english);
    EXPECT_FALSE(InstallQtTranslations(*qApp, "xx"));
    EXPECT_TRUE(qApp->findChildren<QTranslator *>().isEmpty()) << "nothing is left installed for a missing language";
}
