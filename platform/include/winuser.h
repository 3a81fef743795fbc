// User interface: windows, messages, message boxes.
#pragma once

#include "windef.h"
