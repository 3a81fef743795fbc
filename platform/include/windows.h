// The Windows API as far as the game uses it.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"
#include "winbase.h"
#include "winuser.h"
#include "wingdi.h"
