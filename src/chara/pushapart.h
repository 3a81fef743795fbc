// Two placed objects closer than a distance move apart along the line
// between them, half the shortfall each: the characters and the small
// enemies keep their distance this way.
#pragma once

#include "lib/cobject3d.h"

// pSelf moves away from pOther, pOther away from pSelf. Objects at the same
// place have no line between them and stay.
void PushPairApart(CObject3D* pSelf, CObject3D* pOther, float fDistance);
