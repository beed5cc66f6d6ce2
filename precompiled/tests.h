// Headers most tests include, on top of the window ones.
#pragma once

#include "windows.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
