// Update procedures of lasers, sparks and hand ribbons. Each rebuilds the
// laser's world matrix from the one applied in the last draw pass
// (m_matOld), adds the new position to the trail while the laser lives,
// and returns 1 once it has faded out.
#pragma once

#include "shot/claser.h"

class CBattleChara;

// The player's homing lasers: speed up, then home on the opponent between
// frames 41 and 150 at a growing turn rate; fade out after frame 300.
int HomingLaserMove(CLaser* p);
// The opponent's pursuing lasers: as the homing ones without the turning,
// kept at height 0.
int EnemyLaserMove(CLaser* p);
// Slow down to m_fMaxSpeed at height 0; fade out after the life time.
int StraightLaserMove(CLaser* p);
// Speed up to m_fMaxSpeed turning m_fTurn degrees a frame, at height 0.
int SpinLaserMove(CLaser* p);
// As StraightLaserMove, turning m_fTurn degrees a frame between frames 21
// and 179.
int SpiralLaserMove(CLaser* p);
// Ribbons that follow a hand bone of the player or the opponent; they never
// end by themselves.
int HandRibbonRight(CLaser* p);
int HandRibbonLeft(CLaser* p);
int EnemyHandRibbonRight(CLaser* p);
int EnemyHandRibbonLeft(CLaser* p);
// Sparks of the hit effects: speeding up, or at a constant speed; a quick
// fade after the life time.
int SparkMove(CLaser* p);
int SparkDrift(CLaser* p);
// Homes on the player; nothing installs it.
int PlayerHomingLaserMove(CLaser* p);

// Refreshes the character's m_matHand from the named bone of its model
// (as last posed). 0, leaving m_matHand alone, for a character without a
// model.
int RefreshHandMatrix(CBattleChara* pChara, const char* pszBone);
// The character itself, or null for none or a list sentinel (what the
// state's opponent pointer holds once the opponent has gone).
CBattleChara* LiveChara(CBattleChara* pChara);
