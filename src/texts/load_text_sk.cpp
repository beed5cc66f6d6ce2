// The Slovak build links this file: LoadText answers from the Slovak table.
#include "texts/load_text.h"

QString LoadText(int number)
{
    return LookUpText(SlovakTextTable(), number);
}

QString TextLanguage()
{
    return QStringLiteral("sk");
}
