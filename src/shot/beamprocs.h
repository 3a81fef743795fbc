// Update procedures of bullets attached to a character: beams that turn
// around the player or the opponent, beams held in the player's hand,
// spinners, emitters that sprinkle sparkles every sixth battle frame, and
// beams that grow from a steering head. They do not accumulate motion:
// each frame they rebuild m_matWorld from the character's last placement
// (m_matOld). A bullet whose character has gone is freed.
#pragma once

#include "shot/cbullet.h"

// The three quads of a beam, long along the bullet's x axis.
enum BeamShape {
  BEAM_MINUS_Z,  // the half on the -z side of the centre line
  BEAM_PLUS_Z,   // the half on the +z side
  BEAM_FULL,     // both, opaque white
};
void SetBeamShape(CBullet* p, BeamShape eShape, float fLength, float fWidth);

// Orbiting beams: 5 out from the player (2 from the opponent) in the
// direction m_fAngY, which turns by m_vSpeed.y a frame; m_vSpeed.x is the
// width. They grow by m_fRate up to m_fMaxSize; the player's shrink away
// after m_nLife, the opponent's stay.
int PlayerHalfBeamA(CBullet* p);
// These two apply themselves to the device at once.
int PlayerHalfBeamB(CBullet* p);
int PlayerBeam(CBullet* p);  // stops SE_WARNING when it goes
int EnemyHalfBeamA(CBullet* p);
int EnemyHalfBeamB(CBullet* p);
int EnemyBeam(CBullet* p);

// Held in the player's right hand, turned m_fAngY about the hand's z axis.
int HandBeam(CBullet* p);

// At the opponent, turning m_fAngX a frame; EnemySpinner scrolls its UVs.
int EnemySpinner(CBullet* p);
int EnemySpinnerB(CBullet* p);

// Emitters circle their character at m_vSpeed.y degrees a frame and fire
// sparkles on battle frames that are multiples of 6.
int PlayerEmitter(CBullet* p);       // fades out from m_nLife
int PlayerSlideEmitter(CBullet* p);  // slides out to m_vSpeed.x, back after m_nLife
int EnemyEmitter(CBullet* p);
// Slides out; in the fight it also fires lasers while the opponent is in
// action 4 or 5.
int EnemySlideEmitter(CBullet* p);
int EnemyFadeEmitter(CBullet* p);  // fades out after m_nLife

// A beam growing from a head that steers toward m_vTarget at m_vSpeed.z.
int EnemyBeamHeadA(CBullet* p);
int EnemyBeamHeadB(CBullet* p);

// Of the same family; no spawner installs them.
int EnemyShrinkBeam(CBullet* p);  // PlayerBeam around the opponent, silent
int EnemyFadeEmitterB(CBullet* p);
int EnemySlideBackEmitter(CBullet* p);  // PlayerSlideEmitter around the opponent
int PlayerSlideEmitterB(CBullet* p);
int HandBeamFlat(CBullet* p);  // HandBeam turned about the hand's y axis, at the hand
int EnemySpinnerC(CBullet* p);
