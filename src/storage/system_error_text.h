#pragma once

#include <QString>

// The system's own words for an errno value, in the user's language as the C
// library gives them. Every message about a file that could not be read or
// written names its reason through this, so that one reason reads the same
// whichever check found it.
QString SystemErrorText(int error);
