// The one instantiation of each list of the game, where its element class is
// complete.
#include "objects/cobjectlist.h"

#include "chara/cbattlechara.h"
#include "chara/csmallenemy.h"
#include "chara/ctrailframe.h"
#include "objects/cparticle.h"
#include "scene/cspritenode.h"
#include "shot/cbullet.h"
#include "shot/claser.h"
#include "shot/cribbontrail.h"

template class CObjectList<CSpriteNode>;
template class CObjectList<CParticle>;
template class CObjectList<CTrailFrame>;
template class CObjectList<CSmallEnemy>;
template class CObjectList<CLaser>;
template class CObjectList<CBullet>;
template class CObjectList<CBattleChara>;
template class CObjectList<CTrailPoint>;
