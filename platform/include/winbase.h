// Kernel: files, directories, time, resources, debug output.
#pragma once

#include "windef.h"
