// The physics header the example library's compounds include: the example library's C++ side.
#pragma once

#include "examplelibrary.h"
