/*
 * Turns an errno value into strerror's text, decoded as local 8-bit.
 */
#include "storage/system_error_text.h"

#include <cstring>

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
