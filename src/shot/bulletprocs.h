// Update procedures of free-flying shots, wandering sprites and effect
// flashes. Each advances its bullet by one frame and returns nonzero when
// the bullet is to be freed. The ones of attached beams and emitters live
// with those.
#pragma once

#include "shot/cbullet.h"

// Stops hitting and shrinks by 0.6 a frame; 1 once the size is below 0.
int BulletVanish(CBullet* p);

// Shots: they fly for m_nLife frames of their count, then vanish.
int MoveAccel(CBullet* p);
int MoveAimed(CBullet* p);
int MoveCurve(CBullet* p);
int MoveCurveBack(CBullet* p);
int MoveCurveToWall(CBullet* p);
int MoveStraight(CBullet* p);
int MoveHoming(CBullet* p);
int MoveHomingSplit(CBullet* p);

// Sprites that wander toward random points; freed once past m_nLife.
int MoveDrift(CBullet* p);
int MoveSpark(CBullet* p);
int MoveAura(CBullet* p);

// Flashes that grow and fade out over m_nLife frames.
int EffectFlash(CBullet* p);
int EffectFlashRed(CBullet* p);
int EffectTumble(CBullet* p);
int EffectFaint(CBullet* p);
int EffectFlashB(CBullet* p);
int EffectRing(CBullet* p);

// Of the same family; no spawner installs them.
int MovePitchYaw(CBullet* p);
// Drifts, then dashes at the opponent and homes in on it; gone at count 600.
int MoveSeekEnemy(CBullet* p);
// Aims at the opponent at count 20 and speeds up after count 50.
int MoveAccelAim(CBullet* p);
int EffectQuickFlash(CBullet* p);
// Steps along the player's recorded positions, one a frame.
int FollowPlayerTrail(CBullet* p);
