// STAND-IN for the weapon trail, until it is built: no history is kept and
// no band drawn (the hand item itself is drawn by the hand-item pass).
#include "chara/cbattlechara.h"

void CBattleChara::UpdateWeaponTrail(CTrailFrameList*, CObject3D*) {}

void CBattleChara::DrawWeaponTrail(CTrailFrameList*) {}
