#include "chara/cwanderer.h"

#include <stdlib.h>

namespace {

const float kStep = 0.02f;     // forward per walking frame
const float kTurnStep = 2.0f;  // degrees per turning frame
const float kBound = 25.0f;    // every coordinate stays within -25 .. 25

float Clamp(float f) { return f < -kBound ? -kBound : f > kBound ? kBound : f; }

}  // namespace

void CWanderer::Think() {
  if (m_nActionCnt == 0) {
    m_nAction = rand() % 3;
    m_nActionCnt = rand() % 241 + 60;
    if (m_nAction == WANDER_STAND) m_nTurn = 0;
  } else {
    m_nActionCnt--;
  }
  if (m_nAction != WANDER_WALK) return;

  if (m_nTurn > 0) {
    m_nTurn--;
  } else if (m_nTurn < 0) {
    m_nTurn++;
  } else if (rand() % 30 == 0) {
    m_nTurn = rand() % 241 - 120;
  }

  SetIdentity();
  Translate(0.0f, 0.0f, kStep);
  if (m_nTurn > 0) {
    RotateY(-kTurnStep);
  } else if (m_nTurn < 0) {
    RotateY(kTurnStep);
  }
  m_matWorld = m_matWorld * m_matOld;
  m_matWorld._41 = Clamp(m_matWorld._41);
  m_matWorld._42 = Clamp(m_matWorld._42);
  m_matWorld._43 = Clamp(m_matWorld._43);
}
