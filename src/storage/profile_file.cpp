#include "storage/profile_file.h"
