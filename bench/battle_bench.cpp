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
#include <unistd.h>

#include <dinput.h>
#include <string.h>

#include <algorithm>
#include <chrono>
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
  int nFrame = 0;

  explicit Fight(int nData) {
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
    s.device = platform::DeviceKind::Null;
    s.audio = platform::AudioOutput::None;
    platform::SetSwitchesForTest(s);
    hWnd = g_App.CreateAppWindow(800, 600, 1, NULL, WndProc, g_WindowCaption);
    FitWindowToClient(hWnd, 800, 600);
    if (!g_Direct3D.Init(hWnd, 800, 600, D3DFMT_X8R8G8B8, FALSE)) return;
    g_Direct3D.SetDefaultStates();
    g_App.AllocTextureTables();

    g_GameState.m_Emitter.m_pOwner = &g_GameState;  // as the title's load step leaves it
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
  void Step(bool bKeys = true) {
    if (bKeys) SetKeys(nFrame++);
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
void TimeFrames(Fight& fight, std::vector<double>* pBattle, std::vector<double>* pEmpty) {
  auto t = std::chrono::steady_clock::now();
  fight.Step();
  pBattle->push_back(Ms(std::chrono::steady_clock::now() - t));
  t = std::chrono::steady_clock::now();
  Fight::EmptyFrame();
  pEmpty->push_back(Ms(std::chrono::steady_clock::now() - t));
}

// One fight at a time: the battle's lists and models are the program's.
Fight& TheFight(int nData) {
  static std::unique_ptr<Fight> s_pFight;
  static int s_nData = -1;
  if (s_nData != nData) {
    s_pFight.reset();
    s_nData = nData;
    s_pFight = std::make_unique<Fight>(nData);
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

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
