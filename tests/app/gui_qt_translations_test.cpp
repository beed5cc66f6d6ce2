#include "app/qt_translations.h"
#include "texts/load_text.h"

#include <QApplication>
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

}  // namespace

// The Slovak build shows Qt's standard buttons in Slovak, with accelerators.
TEST(QtTranslations, StandardButtonsSpeakTheProgramsLanguage)
{
    EXPECT_EQ(TextLanguage(), "en");  // these tests link the English table
    const QStringList english = standardButtonTexts();
    EXPECT_TRUE(InstallQtTranslations(*qApp, "en"));
    EXPECT_EQ(standardButtonTexts(), english);

    ASSERT_TRUE(InstallQtTranslations(*qApp, "sk"));
    const QStringList slovak = standardButtonTexts();
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(slovak, QStringList({"OK", QString::fromUtf8("Zrušiť"), QString::fromUtf8("&Áno"), "&Nie"}));
    EXPECT_EQ(standardButtonTexts(), english);
    EXPECT_FALSE(InstallQtTranslations(*qApp, "xx"));
}
