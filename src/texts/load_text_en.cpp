// The English build links this file: LoadText answers from the English table.
#include "texts/load_text.h"

QString LoadText(int number)
{
    return LookUpText(EnglishTextTable(), number);
}

QString TextLanguage()
{
    return QStringLiteral("en");
}
