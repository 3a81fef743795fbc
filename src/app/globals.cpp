// The program's long-lived objects, built before WinMain in this order and
// destroyed after it in the reverse order. Their constructors touch no
// device and no file.
#include "app/cd3dbase.h"
#include "app/cfade.h"
#include "app/cgamestate.h"
#include "joystick/cjoystick.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"
#include "lib/cfrustum.h"
#include "lib/crandom.h"
#include "objects/cparticle.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

CD3DBase g_App;
CDirect3D g_Direct3D;
CDirectSound g_Sound;
CKeyboard g_Keyboard;
CJoyStick g_JoyStick;
CGameState g_GameState;
CFade g_Fade;
CParticleList g_ParticleList;
CBulletManager g_BulletManager;
CBulletList g_BulletList;
CLaserManager g_LaserManager;
CLaserList g_LaserList;
CFrustum g_Frustum;
CRandom g_Random;
