// A skinned character that wanders at random: it stands or walks for a
// drawn number of frames, and while walking creeps forward, now and then
// turning for a drawn number of frames, inside a square of the arena.
#pragma once

#include "lib/canimmodel.h"

// m_nAction: 0 and 1 stand, 2 walks.
enum WanderAction {
  WANDER_STAND = 0,
  WANDER_STAND2 = 1,
  WANDER_WALK = 2,
};

class CWanderer : public CAnimModel {
 public:
  CWanderer() {}
  ~CWanderer() override {}

  // One frame of the walk, built on last frame's pose (m_matOld). It does
  // not touch the animation.
  virtual void Think();

  int m_nAction = WANDER_STAND;
  int m_nActionCnt = 0;  // frames left of the action; 0 draws a new one
  // Positive turns one way 2 degrees a frame and counts down, negative the
  // other way and counts up.
  int m_nTurn = 0;
};
