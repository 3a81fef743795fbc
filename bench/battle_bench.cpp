// A scripted fight on the null device: the battle frame (BattleMain: camera,
// battle logic, the draw pass with its melee test, the copy, the 2-D layer
// and the mode machine) against an empty frame on the same device (begin,
// clear, sprite batch, end, present), interleaved frame by frame. The fight
// runs on the data tree the build makes and on characters of 3,000 faces
// and 40 bones, as in the skinned benchmark; the player walks, dashes,
// turns, shoots and swings by a key script while the opponent runs its
// decision routine. Reported: the median of each
// side, the battle's own work (the difference) and the battle frame as a
// share of the 16.666 ms frame budget (goal: at most 2 %).
//
// The same fight on the data tree with the heaviest pattern the opponent
// fires, the double ring of 56 shots, held at 500, 2,000 and 5,000 bullets:
// the opponent stays in the action that fires it every tenth frame, and
// between two frames (untimed) the list is topped up with more rings from
// the opponent or trimmed of its oldest bullets to the number.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <dinput.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "app/winmain.h"
#include "chara/cbattlechara.h"
#include "common/switches.h"
#include "d3d9/device_internal.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "scene/battle.h"
#include "scene/title.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"
#include "plain_frame.h"
#include "support/battle_data.h"

namespace {

namespace fs = std::filesystem;

const double kFrameBudgetMs = 16.666;

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The keys of frame n of the fight: a 300-frame round of walking, a dash,
// shooting, the three-strike combo and a rest.
void SetKeys(int n) {
  memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
  memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
  const int t = n % 300;
  auto down = [](int nKey) { g_Keyboard.m_byKey[nKey] = 0x80; };
  if (t < 60) down(DIK_RIGHT);
  if (t >= 60 && t < 90) down(DIK_UP), down(DIK_LSHIFT);
  if (t >= 90 && t < 150) down(DIK_Z), down(DIK_LEFT);
  if (t >= 150 && t < 180) down(DIK_DOWN);
  // A fresh A at 180, again at 211 (the first strike's last frames) and
  // held into the second.
  if (t == 180 || (t >= 211 && t < 250)) down(DIK_A);
}

enum { DATA_TREE, HEAVY_CHARACTERS };

struct Fight {
  fs::path dir;  // written for the heavy characters, removed afterwards
  HWND hWnd = NULL;
  bool ok = false;
  bool bLaserMoment = false;  // brought to the laser moment (below)
  int nFrame = 0;

  explicit Fight(int nData, platform::DeviceKind eDevice = platform::DeviceKind::Null) {
    if (nData == DATA_TREE) {
      std::error_code ec;
      fs::current_path(DATA_TREE_DIR, ec);
      if (ec) return;
    } else {
      dir = fs::temp_directory_path() / ("battle_bench_" + std::to_string(getpid()));
      fs::create_directories(dir);
      battletest::DataSpec spec;
      spec.model.bones = 40;
      spec.model.rings = 51;
      spec.model.sides = 30;  // 2 x 30 x 50 = 3,000 faces
      spec.model.influences = 3;
      spec.model.height = 4.0f;
      battletest::WriteBattleData(dir, spec);
      fs::current_path(dir);
    }

    platform::Switches s;
    s.device = eDevice;
    s.audio = platform::AudioOutput::None;
    platform::SetSwitchesForTest(s);
    hWnd = g_App.CreateAppWindow(800, 600, 1, NULL, WndProc, g_WindowCaption);
    FitWindowToClient(hWnd, 800, 600);
    if (!g_Direct3D.Init(hWnd, 800, 600, D3DFMT_X8R8G8B8, FALSE)) return;
    g_Direct3D.SetDefaultStates();
    g_App.AllocTextureTables();

    g_GameState.m_Emitter.m_pOwner = &g_GameState;  // as the title's load step leaves it
    srand(18);  // the same fight on either device, whatever ran before
    g_App.m_pfnScene = BattleLoad;
    for (int i = 0; i < 2; i++) Step(false);
    if (g_App.m_pfnScene != BattleMain || !g_GameState.m_pPlayer || !g_GameState.m_pPlayer->m_pSkinMesh)
      return;
    // Into the fight: the conversation skipped, the banner run out.
    for (int i = 0; i < 400 && g_GameState.GetMode() != MODE_BATTLE; i++) {
      memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
      memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
      if (g_GameState.GetMode() == MODE_BATTLE_TALK && i % 2) g_Keyboard.m_byKey[DIK_SPACE] = 0x80;
      g_App.m_nFrame++;
      g_App.m_pfnScene();
    }
    ok = g_GameState.GetMode() == MODE_BATTLE;
  }
  ~Fight() {
    g_App.m_pfnNextScene = TitleLoad;
    if (g_App.m_pfnScene == BattleMain) BattleExit();
    g_App.ReleaseTextureTables();
    g_Direct3D.Release();
    if (hWnd) DestroyWindow(hWnd);
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  // One battle frame as the main loop runs it; a defeat is undone so that
  // the fight goes on.
  void Step(bool bKeys = true, void (*pfnKeys)(int) = SetKeys) {
    if (bKeys) pfnKeys(nFrame++);
    g_App.m_nFrame++;
    g_App.m_pfnScene();
    if (g_GameState.m_pEnemy && g_GameState.m_pEnemy->GetHP() < 200) g_GameState.m_pEnemy->SetHP(1000);
  }
  // The frame's fixed cost on the same device.
  static void EmptyFrame() {
    IDirect3DDevice9* pDevice = g_Direct3D.m_pDevice;
    pDevice->BeginScene();
    pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    g_Direct3D.m_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
    g_Direct3D.m_pSprite->End();
    pDevice->EndScene();
    pDevice->Present(NULL, NULL, NULL, NULL);
  }
};

void Report(benchmark::State& state, const std::vector<double>& battle, const std::vector<double>& empty) {
  const double b = Median(battle), e = Median(empty);
  state.counters["battle_frame_ms"] = b;
  state.counters["empty_frame_ms"] = e;
  state.counters["battle_work_ms"] = b - e;
  state.counters["budget_percent"] = 100.0 * b / kFrameBudgetMs;  // goal: 2 at most
}

// A battle frame and an empty one, one after the other.
void TimeFrames(Fight& fight, std::vector<double>* pBattle, std::vector<double>* pEmpty,
                void (*pfnKeys)(int) = SetKeys) {
  auto t = std::chrono::steady_clock::now();
  fight.Step(true, pfnKeys);
  pBattle->push_back(Ms(std::chrono::steady_clock::now() - t));
  t = std::chrono::steady_clock::now();
  Fight::EmptyFrame();
  pEmpty->push_back(Ms(std::chrono::steady_clock::now() - t));
}

// One fight at a time: the battle's lists and models are the program's.
Fight& TheFight(int nData, platform::DeviceKind eDevice = platform::DeviceKind::Null) {
  static std::unique_ptr<Fight> s_pFight;
  static int s_nData = -1;
  static platform::DeviceKind s_eDevice = platform::DeviceKind::Null;
  if (s_nData != nData || s_eDevice != eDevice) {
    s_pFight.reset();
    s_nData = nData;
    s_eDevice = eDevice;
    s_pFight = std::make_unique<Fight>(nData, eDevice);
  }
  return *s_pFight;
}

void ScriptedFight(benchmark::State& state) {
  Fight& fight = TheFight(int(state.range(0)));
  if (!fight.ok) {
    state.SkipWithError("the battle did not reach its fight");
    return;
  }
  // As in the program, the null device only counts the calls: the test log
  // it can keep copies every draw's vertices.
  platform::d3d9::NullLog* pLog = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
  if (pLog) pLog->record = false;
  std::vector<double> battle, empty;
  for (auto _ : state) {
    TimeFrames(fight, &battle, &empty);
  }
  if (pLog) pLog->record = true;
  Report(state, battle, empty);
}

int BulletCount() {
  int n = 0;
  for (CBullet* p = g_BulletList.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) n++;
  return n;
}

// About nBullets in the list: rings from the opponent while there are
// fewer, the oldest freed while there are more.
void HoldBullets(int nBullets) {
  CBattleChara* pEnemy = g_GameState.m_pEnemy;
  int n = BulletCount();
  while (n < nBullets && pEnemy) {
    g_BulletManager.FireEnemyPattern(&g_BulletList, &g_LaserList, &pEnemy->m_matWorld, &g_GameState,
                                     ESHOT_DOUBLE_RING);
    const int nMade = BulletCount() - n;
    if (nMade <= 0) break;
    n += nMade;
  }
  for (; n > nBullets; n--) g_BulletList.Delete(g_BulletList.m_pTail->m_pPrev);
}

void HeaviestPattern(benchmark::State& state) {
  Fight& fight = TheFight(DATA_TREE);
  if (!fight.ok) {
    state.SkipWithError("the battle did not reach its fight");
    return;
  }
  const int nBullets = int(state.range(0));
  CBattleChara* pEnemy = g_GameState.m_pEnemy;
  if (!pEnemy) {
    state.SkipWithError("the fight has no opponent");
    return;
  }
  // The null device only counts the calls: what is measured is the game's
  // logic and its submission, not the test log the device can keep.
  platform::d3d9::NullLog* pLog = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
  if (pLog) pLog->record = false;
  std::vector<double> battle, empty;
  double dHeld = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The ring's action, whatever the decision routine made of it.
    pEnemy->m_nNowAct = 8;
    pEnemy->m_nWaite = 1000;
    HoldBullets(nBullets);
    dHeld += BulletCount();
    state.ResumeTiming();
    TimeFrames(fight, &battle, &empty);
  }
  if (pLog) pLog->record = true;
  Report(state, battle, empty);
  state.counters["bullets"] = battle.empty() ? 0.0 : dHeld / double(battle.size());
  const double b = Median(battle);
  state.counters["us_per_bullet"] = 1000.0 * b / nBullets;
}

// ---------------------------------------------------------------- lasers and ribbons

// The heaviest moment for lasers and ribbons a fight can be scripted into:
// the opponent in its second band, the beams, spinners and sliding emitters
// of its power-up around it, held in action 5, in which the two sliding
// emitters fire a ring of ten lasers every fifth frame; the player 10 to 14
// from it holding F (ten homing lasers every fifth frame) and bursting its
// beams every 240 frames; both characters' hand ribbons; and the sparks of
// the hits. From about frame 1,000 the laser list holds steady at about
// 4,500 lasers with 120,000 trail points, beside about 1,100 bullets.
const int kLaserWarmUp = 1000;

// The player's keys: toward or away from the opponent, F held, C now and
// then.
void LaserKeys(int n) {
  memcpy(g_Keyboard.m_byPrevKey, g_Keyboard.m_byKey, sizeof g_Keyboard.m_byKey);
  memset(g_Keyboard.m_byKey, 0, sizeof g_Keyboard.m_byKey);
  auto down = [](int nKey) { g_Keyboard.m_byKey[nKey] = 0x80; };
  down(DIK_F);
  if (n % 240 == 20) down(DIK_C);
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  CBattleChara* pEnemy = g_GameState.m_pEnemy;
  if (!pPlayer || !pEnemy) return;
  // The opponent kept in its action and its band; both kept standing.
  pEnemy->m_nNowAct = 5;
  pEnemy->m_nWaite = 1000;
  if (pEnemy->GetHP() < 150) pEnemy->SetHP(450);
  if (pPlayer->GetHP() < 300) pPlayer->SetHP(1000);
  const float dx = pEnemy->m_matWorld._41 - pPlayer->m_matWorld._41;
  const float dz = pEnemy->m_matWorld._43 - pPlayer->m_matWorld._43;
  const float d = sqrtf(dx * dx + dz * dz);
  const float fSign = d > 14.0f ? 1.0f : d < 10.0f ? -1.0f : 0.0f;
  if (fSign * dx > 0.5f) down(DIK_RIGHT);
  if (fSign * dx < -0.5f) down(DIK_LEFT);
  if (fSign * dz > 0.5f) down(DIK_UP);
  if (fSign * dz < -0.5f) down(DIK_DOWN);
}

struct LaserLoad {
  double lasers = 0, points = 0, bullets = 0;
};

LaserLoad CountLasers() {
  LaserLoad n;
  for (CLaser* p = g_LaserList.m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    n.lasers++;
    n.points += p->m_nPoint;
  }
  n.bullets = BulletCount();
  return n;
}

// The fight brought to its laser moment once: the power-up, then the
// warm-up. False when there is no fight to bring there.
bool ReachLaserMoment(Fight& fight) {
  if (fight.bLaserMoment) return true;
  if (!fight.ok || !g_GameState.m_pEnemy) return false;
  // Into the second band: the power-up fires on the next decision.
  g_GameState.m_pEnemy->SetHP(450);
  for (int i = 0; i < kLaserWarmUp; i++) fight.Step(true, LaserKeys);
  fight.bLaserMoment = g_GameState.GetMode() == MODE_BATTLE;
  return fight.bLaserMoment;
}

void LasersAndRibbons(benchmark::State& state) {
  Fight& fight = TheFight(DATA_TREE);
  platform::d3d9::NullLog* pLog = platform::d3d9::NullLogOf(g_Direct3D.m_pDevice);
  if (pLog) pLog->record = false;
  if (!ReachLaserMoment(fight)) {
    state.SkipWithError("the fight did not reach its laser moment");
    return;
  }
  std::vector<double> battle, empty;
  LaserLoad load;
  for (auto _ : state) {
    TimeFrames(fight, &battle, &empty, LaserKeys);
    state.PauseTiming();
    const LaserLoad n = CountLasers();
    load.lasers += n.lasers;
    load.points += n.points;
    load.bullets += n.bullets;
    state.ResumeTiming();
  }
  if (pLog) pLog->record = true;
  Report(state, battle, empty);
  const double nFrames = battle.empty() ? 1.0 : double(battle.size());
  state.counters["lasers"] = load.lasers / nFrames;
  state.counters["trail_points"] = load.points / nFrames;
  state.counters["bullets"] = load.bullets / nFrames;
}

// The shots of the battle's draw pass at the laser moment, on their own:
// the states the pass sets before them, the bullets, then the lasers,
// into the back buffer. Drawing them again changes nothing: each keeps the
// placement it applies.
void DrawShotPass() {
  IDirect3DDevice9* d = g_Direct3D.m_pDevice;
  d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  const D3DVIEWPORT9 vp = {0, 0, 800, 600, 0.0f, 1.0f};
  d->SetViewport(&vp);
  d->SetTransform(D3DTS_VIEW, &g_GameState.m_matView);
  d->SetTransform(D3DTS_PROJECTION, &g_GameState.m_matProj);
  g_Direct3D.SetFogEnable(0);
  g_Direct3D.SetLighting(0);
  g_Direct3D.SetZWriteEnable(0);
  g_Direct3D.SetCullCCW();
  g_BulletManager.Draw(&g_BulletList);
  g_LaserManager.Draw(&g_LaserList);
  d->EndScene();
  glFinish();
}

// The captured draws handed to the device again as the game handed them,
// without the game's own work (walking the lists, building the ribbons):
// what the layer alone costs. Each draw's world matrix, texture and the
// states that change between the shots' draws, then its vertices.
class LayerReplay {
 public:
  explicit LayerReplay(const std::vector<bench::CapturedDraw>& draws) : m_draws(draws) {
    for (IDirect3DTexture9** ppTable : {g_App.m_ppTexture, g_App.m_ppEffectTexture}) {
      for (int i = 0; ppTable && i < TEXTURE_TABLE_SIZE; i++) {
        if (ppTable[i]) m_textures[platform::d3d9::BackendIdOf(ppTable[i])] = ppTable[i];
      }
    }
  }
  void Frame() {
    IDirect3DDevice9* d = g_Direct3D.m_pDevice;
    d->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    for (const bench::CapturedDraw& c : m_draws) {
      for (D3DRENDERSTATETYPE rs : {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZENABLE,
                                    D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_CULLMODE})
        d->SetRenderState(rs, c.rs[rs]);
      d->SetTransform(D3DTS_VIEW, &c.view);
      d->SetTransform(D3DTS_PROJECTION, &c.projection);
      d->SetTransform(D3DTS_WORLD, &c.world);
      auto t = m_textures.find(c.texture);
      d->SetTexture(0, t == m_textures.end() ? NULL : t->second);
      d->SetFVF(c.fvf);
      d->DrawPrimitiveUP(c.type, c.primitives, c.vertices.data(), c.stride);
    }
    d->EndScene();
    glFinish();
  }

 private:
  const std::vector<bench::CapturedDraw>& m_draws;
  std::map<platform::d3d9::ResourceId, IDirect3DTexture9*> m_textures;
};

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The laser moment's shot pass on the OpenGL device, and the replay of its
// captured draws through the layer, against a plain OpenGL program drawing
// the same captured geometry, as gl_quads_bench compares them: each
// iteration a repetition of kGlFrames frames of each side, the side that
// goes first turning; the medians of the per-repetition ratios of wall and
// main-thread CPU time (goal: the layer within 1.1 times the plain
// program's wall time); the pictures compared once.
const int kGlFrames = 5;

void LaserFrameOpenGl(benchmark::State& state) {
  Fight& fight = TheFight(DATA_TREE, platform::DeviceKind::OpenGL);
  if (!ReachLaserMoment(fight)) {
    state.SkipWithError("the fight did not reach its laser moment on the OpenGL device");
    return;
  }
  platform::d3d9::GlBackend* pGl = platform::d3d9::GlBackendOf(g_Direct3D.m_pDevice);
  if (!pGl) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  const std::vector<bench::CapturedDraw> draws = bench::CaptureFrame(DrawShotPass);
  bench::PlainFrame plain(draws, pGl);
  if (!plain.ok()) {
    state.SkipWithError(("the plain program cannot draw the frame: " + plain.error()).c_str());
    return;
  }
  LayerReplay replay(draws);
  // The three sides: the game's shot pass and the replay through the layer,
  // and the plain program.
  const std::function<void()> sides[3] = {DrawShotPass, [&replay] { replay.Frame(); },
                                          [&plain] { plain.Frame(); }};
  for (int i = 0; i < 3; i++) {
    for (const auto& side : sides) side();
  }
  // The same picture on every side: channels more than 1 apart.
  const std::vector<std::uint32_t> reference = plain.Pixels();
  int nDiffer[2] = {};
  for (int k = 0; k < 2; k++) {
    sides[k]();
    std::vector<D3DCOLOR> drawn;
    UINT w = 0, h = 0;
    pGl->ReadPixels(pGl->BackBuffer(), &drawn, &w, &h);
    for (std::size_t i = 0; i < drawn.size() && i < reference.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((drawn[i] >> shift) & 0xFF) - int((reference[i] >> shift) & 0xFF)) > 1) {
          ++nDiffer[k];
          break;
        }
      }
    }
  }
  const std::size_t nGlDraws = pGl->GlDrawCount();
  DrawShotPass();
  const double dLayerGlDraws = double(pGl->GlDrawCount() - nGlDraws);

  std::vector<double> wall[2], cpu[2], ms[3];
  int r = 0;
  for (auto _ : state) {
    double t[3][2];  // [pass, replay, plain][wall, CPU]
    for (int k = 0; k < 3; k++) {
      const int side = (r + k) % 3;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      for (int i = 0; i < kGlFrames; i++) sides[side]();
      t[side][0] = Ms(std::chrono::steady_clock::now() - t0) / kGlFrames;
      t[side][1] = (ThreadCpuMs() - c0) / kGlFrames;
    }
    r++;
    for (int k = 0; k < 3; k++) ms[k].push_back(t[k][0]);
    for (int k = 0; k < 2; k++) {
      wall[k].push_back(t[k][0] / t[2][0]);
      cpu[k].push_back(t[k][1] / t[2][1]);
    }
  }
  state.counters["pass_ms"] = Median(ms[0]);
  state.counters["replay_ms"] = Median(ms[1]);
  state.counters["plain_ms"] = Median(ms[2]);
  // Goal: the layer within 1.1 times the plain program's wall time.
  state.counters["pass_wall_ratio"] = Median(wall[0]);
  state.counters["pass_cpu_ratio"] = Median(cpu[0]);
  state.counters["replay_wall_ratio"] = Median(wall[1]);
  state.counters["replay_cpu_ratio"] = Median(cpu[1]);
  state.counters["pixels_differ"] = nDiffer[0];
  state.counters["replay_pixels_differ"] = nDiffer[1];
  state.counters["draws"] = double(draws.size());
  state.counters["layer_gl_draws"] = dLayerGlDraws;
  state.counters["plain_gl_draws"] = double(plain.DrawCalls());
  const LaserLoad n = CountLasers();
  state.counters["lasers"] = n.lasers;
  state.counters["trail_points"] = n.points;
  state.counters["bullets"] = n.bullets;
}

}  // namespace

BENCHMARK(ScriptedFight)
    ->ArgName("data")  // 0: the data tree, 1: the heavy characters
    ->Arg(DATA_TREE)
    ->Arg(HEAVY_CHARACTERS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(1.0)
    ->MinTime(5.0);

BENCHMARK(HeaviestPattern)
    ->ArgName("bullets")
    ->Arg(500)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(1.0)
    ->MinTime(5.0);

BENCHMARK(LasersAndRibbons)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

BENCHMARK(LaserFrameOpenGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
