// The particles' update procedures: magic circles, scrolling backdrops, the
// title's streaks, the battle HUD (gauges, frames and the start banner, held
// in front of the camera) and the setting screen's flip cards. Each takes
// the particle and returns nonzero to have the update pass remove it.
#pragma once

#include "objects/cparticle.h"

// The circles under the fighters. The opponent's turns the other way and
// grows once its hit points fall below 500.
int PlayerCircleSpin(CParticle* p);
int EnemyCircleSpin(CParticle* p);
int EnemyCircleSpinLowHp(CParticle* p);

int ParticleScrollUv(CParticle* p);
// Renews m_nLife at random once it has run below 0.
int ParticleScrollUvLife(CParticle* p);

// Fly by m_vMove each frame; respawned far ahead once past z = -40.
int StreakFly(CParticle* p);
int StreakFlyFloor(CParticle* p);
int StreakFlyCeiling(CParticle* p);

// HUD pieces sit at m_vMove in the camera's own axes, just before the eye.
// The gauges are m_fSize long at 1000 hit points.
int EnemyHpGauge(CParticle* p);
int PlayerHpGauge(CParticle* p);
int HudFrameFollow(CParticle* p);
// The banner grows for 30 frames after its 30th, holds to its 160th, then
// shrinks away in 12 and starts the fight (MODE_BATTLE) as it goes.
int StartBannerOpen(CParticle* p);
int StartBannerClose(CParticle* p);

// Two faces of a card back to back, turning by the choice (character type
// or shot mode) and moving by the setting step; m_vMove is the home.
int TypeCardA(CParticle* p);
int TypeCardB(CParticle* p);
int ShotCardA(CParticle* p);
int ShotCardB(CParticle* p);

// Of the same family; no preset installs them.
int ParticleSetWorld(CParticle* p);
int ParticleResetMatrix(CParticle* p);
int ParticleMove(CParticle* p);
int ParticleScrollUvAge(CParticle* p);
// Moves; first sent back to z = 999.6 (999.5) once below z = -1000.
int ParticleMoveWrap(CParticle* p);
int ParticleMoveWrap2(CParticle* p);
int ParticlePlaceByMode(CParticle* p);
int ParticleScrollUv2(CParticle* p);
int ParticleNoOp(CParticle* p);
int ParticleNoOp();
