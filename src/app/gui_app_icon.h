#pragma once

#include <QIcon>

// The program's icon: a padlock with a touch key, drawn at start-up.
QIcon AppIcon();
