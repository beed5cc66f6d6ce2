/*
 * Converts the lock details that the properties dialog edits to and from name/value pairs keyed by
 * the file's entry names, and gives each one a caption. The flag travels as the text TRUE or
 * FALSE.
 */
#include "storage/lock_details_merge.h"

#include "texts/load_text.h"

namespace {

const QString kTrue = QStringLiteral("TRUE");
const QString kFalse = QStringLiteral("FALSE");

} // namespace

NamedValues EditableDetails(const LockProperties &p)
{
    return {{QStringLiteral("KontaktnaOsoba"), p.KontaktnaOsoba},
            {QStringLiteral("UmiestnenieZOR"), p.UmiestnenieZOR},
            {QStringLiteral("VerziaZOR"), p.VerziaZOR},
            {QStringLiteral("MenoProgramatoraZOR"), p.MenoProgramatoraZOR},
            {QStringLiteral("HlasovaciMod"), p.HlasovaciMod ? kTrue : kFalse}};
}

void SetEditableDetails(LockProperties &p, const NamedValues &values)
{
    for (const NamedValue &v : values) {
        // Names that are not listed are skipped, and any value other than exactly TRUE sets the
        // flag to false.
        if (v.name == u"KontaktnaOsoba")
            p.KontaktnaOsoba = v.value;
        else if (v.name == u"UmiestnenieZOR")
            p.UmiestnenieZOR = v.value;
        else if (v.name == u"VerziaZOR")
            p.VerziaZOR = v.value;
        else if (v.name == u"MenoProgramatoraZOR")
            p.MenoProgramatoraZOR = v.value;
        else if (v.name == u"HlasovaciMod")
            p.HlasovaciMod = v.value == kTrue;
    }
}

QString DetailCaption(const QString &name)
{
    const int text = name == u"KontaktnaOsoba"        ? 3101
                     : name == u"UmiestnenieZOR"      ? 3102
                     : name == u"VerziaZOR"           ? 3103
                     : name == u"MenoProgramatoraZOR" ? 3104
                     : name == u"HlasovaciMod"        ? 3110
                                                      : 0;
    // A name with no caption shows as itself; loaded captions are trimmed.
    return text ? LoadText(text).trimmed() : name;
}
