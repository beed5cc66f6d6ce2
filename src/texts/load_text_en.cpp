#include "texts/load_text.h"
