// STAND-IN for the scene-effect presets, until they are built: of all the
// standing particles only the battle's start banner, reduced to its timing
// (drawn as nothing, it ends the 160 + 12 frames of the banner by starting
// the fight), so that a battle reaches its fight.
#include "app/cgamestate.h"
#include "objects/cparticle.h"

namespace {

const int kBannerFrames = 160 + 12;
const int kNotDrawn = 3;  // a blend the draw pass skips

int StartBannerStandIn(CParticle* p) {
  p->AddCount();
  if (p->GetCount() < kBannerFrames) return 0;
  p->m_pOwner->SetMode(MODE_BATTLE);
  return 1;
}

}  // namespace

void CParticle::SpawnSceneEffects(CParticleList* pList, D3DXMATRIX, CGameState* pOwner, int nSet) {
  if (!pList || !pOwner || nSet != 1 || pOwner->GetMode() != MODE_BATTLE_LOAD) return;
  CParticle* p = pList->CreateBeforeEqual(1);
  if (!p) return;
  p->m_nGroup = PGROUP_BANNER;
  p->m_nBlend = kNotDrawn;
  p->m_pOwner = pOwner;
  p->m_pfnUpdate = StartBannerStandIn;
}
