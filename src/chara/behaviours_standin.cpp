// STAND-IN for the characters' action behaviours, until they are built:
// the opponent chooses its actions but fires nothing; both keep their
// character, as the behaviours always do.
#include "chara/cbattlechara.h"

int FireByAction(CBattleChara*) { return 0; }

int FireByActionEx(CBattleChara*) { return 0; }
