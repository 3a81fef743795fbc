// Keyframed animation sets and the animation controller: sampling and
// looping, track blending, keyed events on the reset-and-advance time line
// the game drives, the bounded event table, and clones.
#include <gtest/gtest.h>

#include <d3dx9anim_controller.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/anim.h"
#include "d3dx9/xfile_scene.h"

namespace {

using platform::xfile::Scene;

// "Walk" moves Bone along x then y over 2 s (10 ticks per second); "Turn"
// turns it 90 degrees about z in 1 s. Turn is the file's last set.
const char kTwoSets[] =
    "xof 0303txt 0032\n"
    "AnimTicksPerSecond { 10; }\n"
    "Frame Bone { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }\n"
    "AnimationSet Walk { Animation { { Bone }\n"
    "  AnimationKey { 2; 3; 0; 3; 0,0,0;;, 10; 3; 10,0,0;;, 20; 3; 10,20,0;;; } } }\n"
    "AnimationSet Turn { Animation { { Bone }\n"
    "  AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 10; 4; 0.70710678,0,0,0.70710678;;; }\n"
    "  AnimationKey { 1; 2; 0; 3; 1,1,1;;, 10; 3; 3,1,1;;; } } }\n";

Scene LoadScene(const std::string& text) {
  Scene s;
  EXPECT_EQ(S_OK, platform::xfile::LoadSceneFromMemory(text.data(), text.size(), &s));
  return s;
}

// A controller over kTwoSets writing `bone`.
ID3DXAnimationController* Controller(D3DXMATRIX* bone) {
  ID3DXAnimationController* c = nullptr;
  EXPECT_EQ(S_OK, platform::anim::CreateControllerFromScene(LoadScene(kTwoSets), {{"Bone", bone}}, &c));
  return c;
}

ID3DXAnimationSet* SetAt(ID3DXAnimationController* c, UINT index) {
  ID3DXAnimationSet* s = nullptr;
  EXPECT_EQ(S_OK, c->GetAnimationSet(index, &s));
  return s;
}

// Puts a set on a track alone, enabled at full weight and speed, at position 0.
void Play(ID3DXAnimationController* c, UINT track, UINT set) {
  ID3DXAnimationSet* s = SetAt(c, set);
  ASSERT_EQ(S_OK, c->SetTrackAnimationSet(track, s));
  s->Release();
  D3DXTRACK_DESC d{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
  ASSERT_EQ(S_OK, c->SetTrackDesc(track, &d));
}

D3DXTRACK_DESC Desc(ID3DXAnimationController* c, UINT track) {
  D3DXTRACK_DESC d{};
  EXPECT_EQ(S_OK, c->GetTrackDesc(track, &d));
  return d;
}

void ExpectTranslation(const D3DXMATRIX& m, float x, float y, float z) {
  EXPECT_NEAR(x, m._41, 1e-4f);
  EXPECT_NEAR(y, m._42, 1e-4f);
  EXPECT_NEAR(z, m._43, 1e-4f);
}

TEST(D3DXAnimationSet, SetsFromTheFileSampleTheirKeys) {
  D3DXMATRIX bone;
  ID3DXAnimationController* c = Controller(&bone);
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(2u, c->GetNumAnimationSets());
  ID3DXAnimationSet* turn = SetAt(c, 0);  // the last set of the file comes first
  ID3DXAnimationSet* walk = SetAt(c, 1);
  EXPECT_STREQ("Turn", turn->GetName());
  EXPECT_STREQ("Walk", walk->GetName());
  EXPECT_DOUBLE_EQ(1.0, turn->GetPeriod());
  EXPECT_DOUBLE_EQ(2.0, walk->GetPeriod());

  // Looping positions, backwards too.
  EXPECT_NEAR(0.5, walk->GetPeriodicPosition(2.5), 1e-9);
  EXPECT_NEAR(1.5, walk->GetPeriodicPosition(-0.5), 1e-9);

  D3DXVECTOR3 s, t;
  D3DXQUATERNION q;
  ASSERT_EQ(S_OK, walk->GetSRT(0.5, 0, &s, &q, &t));  // half-way between the first two keys
  EXPECT_NEAR(5.0f, t.x, 1e-5f);
  EXPECT_NEAR(0.0f, t.y, 1e-5f);
  EXPECT_NEAR(1.0f, s.x, 1e-6f);  // no scale keys: unit scale, no rotation
  EXPECT_NEAR(1.0f, q.w, 1e-6f);
  ASSERT_EQ(S_OK, walk->GetSRT(5.0, 0, &s, &q, &t));  // past the last key: held
  EXPECT_NEAR(20.0f, t.y, 1e-5f);

  ASSERT_EQ(S_OK, turn->GetSRT(0.5, 0, &s, &q, &t));
  EXPECT_NEAR(2.0f, s.x, 1e-5f);
  // Slerp, not a normalised lerp of the components: 45 degrees half-way. The
  // file's (w, x, y, z) is the inverse rotation (exporters write it so that
  // it matches their FrameTransformMatrix), so D3DX's z is negated.
  EXPECT_NEAR(std::cos(M_PI / 8), q.w, 1e-5);
  EXPECT_NEAR(-std::sin(M_PI / 8), q.z, 1e-5);
  EXPECT_NE(S_OK, turn->GetSRT(0.5, 1, &s, &q, &t));

  turn->Release();
  walk->Release();
  c->Release();
}

TEST(D3DXAnimationSet, DefaultTicksAndMatrixKeys) {
  // No AnimTicksPerSecond: 4800 ticks per second. Matrix keys (type 4) become SRT keys.
  const Scene s = LoadScene(
      "xof 0303txt 0032\n"
      "Frame Bone { }\n"
      "AnimationSet M { Animation { { Bone } AnimationKey { 4; 2;\n"
      "  0; 16; 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;;,\n"
      "  4800; 16; 2,0,0,0, 0,2,0,0, 0,0,2,0, 8,4,0,1;;; } } }\n");
  ASSERT_EQ(1u, s.animationSets.size());
  ID3DXKeyframedAnimationSet* set = nullptr;
  ASSERT_EQ(S_OK, platform::anim::CreateKeyframedSet(s.animationSets[0], platform::anim::kDefaultTicksPerSecond,
                                                    &set));
  EXPECT_DOUBLE_EQ(4800.0, set->GetSourceTicksPerSecond());
  EXPECT_DOUBLE_EQ(1.0, set->GetPeriod());
  EXPECT_EQ(2u, set->GetNumTranslationKeys(0));
  D3DXVECTOR3 sc, t;
  D3DXQUATERNION q;
  ASSERT_EQ(S_OK, set->GetSRT(0.25, 0, &sc, &q, &t));
  EXPECT_NEAR(2.0f, sc.y, 1e-5f);
  EXPECT_NEAR(2.0f, t.x, 1e-5f);
  EXPECT_NEAR(1.0f, t.y, 1e-5f);
  set->Release();

  // A file without animation gives no controller.
  ID3DXAnimationController* c = reinterpret_cast<ID3DXAnimationController*>(1);
  EXPECT_EQ(S_OK, platform::anim::CreateControllerFromScene(
                      LoadScene("xof 0303txt 0032\nFrame Bone { }\n"), {}, &c));
  EXPECT_EQ(nullptr, c);
}

TEST(D3DXAnimationController, AdvanceTimePosesTheOutputAndLoops) {
  D3DXMATRIX bone;
  ID3DXAnimationController* c = Controller(&bone);
  ASSERT_NE(nullptr, c);
  EXPECT_GE(c->GetMaxNumTracks(), 2u);
  // The loaded controller plays set 0 on track 0.
  ASSERT_EQ(S_OK, c->AdvanceTime(0.0, nullptr));
  EXPECT_NEAR(1.0f, bone._11, 1e-5f);  // Turn at 0: unit scale, no rotation
  EXPECT_NEAR(1.0f, bone._22, 1e-5f);

  Play(c, 0, 1);  // Walk
  ASSERT_EQ(S_OK, c->AdvanceTime(0.0, nullptr));
  ExpectTranslation(bone, 0, 0, 0);
  ASSERT_EQ(S_OK, c->AdvanceTime(0.5, nullptr));
  ExpectTranslation(bone, 5, 0, 0);
  ASSERT_EQ(S_OK, c->AdvanceTime(1.0, nullptr));
  ExpectTranslation(bone, 10, 10, 0);
  ASSERT_EQ(S_OK, c->AdvanceTime(1.0, nullptr));  // 2.5 s: round again
  ExpectTranslation(bone, 5, 0, 0);
  EXPECT_DOUBLE_EQ(2.5, c->GetTime());

  // Speed scales the track's own time; a disabled track does not move or write.
  ASSERT_EQ(S_OK, c->SetTrackPosition(0, 0.0));
  ASSERT_EQ(S_OK, c->SetTrackSpeed(0, 0.5));
  ASSERT_EQ(S_OK, c->AdvanceTime(1.0, nullptr));
  ExpectTranslation(bone, 5, 0, 0);
  ASSERT_EQ(S_OK, c->SetTrackEnable(0, FALSE));
  bone._41 = 99.0f;
  ASSERT_EQ(S_OK, c->AdvanceTime(1.0, nullptr));
  EXPECT_EQ(99.0f, bone._41);
  EXPECT_DOUBLE_EQ(0.5, Desc(c, 0).Position);
  c->Release();
}

TEST(D3DXAnimationController, EnabledTracksBlendByNormalisedWeight) {
  D3DXMATRIX bone;
  ID3DXAnimationController* c = Controller(&bone);
  ASSERT_NE(nullptr, c);
  Play(c, 0, 1);
  Play(c, 1, 1);
  ASSERT_EQ(S_OK, c->SetTrackPosition(1, 1.0));  // x = 10 there, 0 on track 0
  ASSERT_EQ(S_OK, c->SetTrackWeight(0, 0.3f));
  ASSERT_EQ(S_OK, c->SetTrackWeight(1, 0.1f));
  ASSERT_EQ(S_OK, c->AdvanceTime(0.0, nullptr));
  ExpectTranslation(bone, 2.5f, 0, 0);  // (0.3 * 0 + 0.1 * 10) / 0.4

  // Rotation blends too: Turn at 1 s (90 degrees) against Walk (none), equal weights.
  Play(c, 0, 0);
  ASSERT_EQ(S_OK, c->SetTrackPosition(0, 0.999999));
  ASSERT_EQ(S_OK, c->SetTrackWeight(1, 1.0f));
  ASSERT_EQ(S_OK, c->AdvanceTime(0.0, nullptr));
  EXPECT_NEAR(std::cos(M_PI / 4), bone._11 / 2.0, 1e-3);  // scale 3 and 1 average to 2
  EXPECT_NEAR(-std::sin(M_PI / 4), bone._12 / 2.0, 1e-3);
  c->Release();
}

// The game's frame: reset, advance by 0.02; logic keys its cross-fade at
// 0.02 (the global time it sees), lasting 0.25 s = 12.5 frames.
TEST(D3DXAnimationController, CrossFadeOnTheResetAndAdvanceTimeLine) {
  D3DXMATRIX bone;
  ID3DXAnimationController* c = Controller(&bone);
  ASSERT_NE(nullptr, c);
  Play(c, 0, 1);
  ASSERT_EQ(S_OK, c->ResetTime());
  ASSERT_EQ(S_OK, c->AdvanceTime(0.02, nullptr));

  ID3DXAnimationSet* turn = SetAt(c, 0);
  ASSERT_EQ(S_OK, c->SetTrackAnimationSet(1, turn));
  turn->Release();
  ASSERT_EQ(S_OK, c->SetTrackPosition(1, 0.0));
  ASSERT_EQ(S_OK, c->SetTrackSpeed(1, 0.0f));
  ASSERT_EQ(S_OK, c->SetTrackWeight(1, 0.0f));
  const D3DXEVENTHANDLE off = c->KeyTrackEnable(0, FALSE, 0.02 + 0.25);
  EXPECT_NE(0u, off);
  EXPECT_NE(0u, c->KeyTrackSpeed(0, 0.0f, 0.02, 0.25, D3DXTRANSITION_LINEAR));
  EXPECT_NE(0u, c->KeyTrackWeight(0, 0.0f, 0.02, 0.25, D3DXTRANSITION_LINEAR));
  ASSERT_EQ(S_OK, c->SetTrackEnable(1, TRUE));
  EXPECT_NE(0u, c->KeyTrackSpeed(1, 1.0f, 0.02, 0.25, D3DXTRANSITION_LINEAR));
  EXPECT_NE(0u, c->KeyTrackWeight(1, 1.0f, 0.02, 0.25, D3DXTRANSITION_LINEAR));

  for (int frame = 1; frame <= 13; ++frame) {
    ASSERT_EQ(S_OK, c->ResetTime());
    ASSERT_EQ(S_OK, c->AdvanceTime(0.02, nullptr));
    const D3DXTRACK_DESC oldTrack = Desc(c, 0), newTrack = Desc(c, 1);
    const float done = std::min(1.0f, 0.08f * frame);  // 0.02 / 0.25 per frame
    SCOPED_TRACE(frame);
    EXPECT_NEAR(1.0f - done, oldTrack.Weight, 1e-4f);
    EXPECT_NEAR(done, newTrack.Weight, 1e-4f);
    EXPECT_NEAR(done, newTrack.Speed, 1e-4f);
    EXPECT_EQ(frame < 13 ? TRUE : FALSE, oldTrack.Enable);
  }
  // Every event has run and retired.
  EXPECT_NE(S_OK, c->ValidateEvent(off));
  EXPECT_EQ(0u, c->GetUpcomingTrackEvent(0, 0));
  EXPECT_EQ(0u, c->GetCurrentTrackEvent(1, D3DXEVENT_TRACKWEIGHT));
  c->Release();
}

TEST(D3DXAnimationController, EventTableIsBoundedAndUnkeyed) {
  ID3DXAnimationController* c = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateAnimationController(1, 1, 2, 3, &c));
  const D3DXEVENTHANDLE a = c->KeyTrackWeight(0, 0.0f, 1.0, 1.0, D3DXTRANSITION_LINEAR);
  const D3DXEVENTHANDLE b = c->KeyTrackPosition(1, 0.5, 0.5);
  const D3DXEVENTHANDLE p = c->KeyPriorityBlend(0.5f, 0.0, 1.0, D3DXTRANSITION_LINEAR);
  ASSERT_NE(0u, a);
  ASSERT_NE(0u, b);
  ASSERT_NE(0u, p);
  EXPECT_EQ(0u, c->KeyTrackEnable(0, FALSE, 2.0));  // full
  EXPECT_EQ(0u, c->KeyTrackEnable(2, FALSE, 2.0));  // no such track
  ID3DXAnimationController* huge = nullptr;
  EXPECT_NE(S_OK, D3DXCreateAnimationController(1, 1, 0xFFFFFFFFu, 1, &huge));
  EXPECT_EQ(nullptr, huge);

  D3DXEVENT_DESC d{};
  ASSERT_EQ(S_OK, c->GetEventDesc(b, &d));
  EXPECT_EQ(D3DXEVENT_TRACKPOSITION, d.Type);
  EXPECT_EQ(1u, d.Track);
  EXPECT_DOUBLE_EQ(0.5, d.Position);

  // ResetTime keeps each pending event as far ahead as it was.
  ASSERT_EQ(S_OK, c->AdvanceTime(0.25, nullptr));
  ASSERT_EQ(S_OK, c->ResetTime());
  EXPECT_DOUBLE_EQ(0.0, c->GetTime());
  ASSERT_EQ(S_OK, c->GetEventDesc(a, &d));
  EXPECT_DOUBLE_EQ(0.75, d.StartTime);
  EXPECT_EQ(p, c->GetCurrentPriorityBlend());

  ASSERT_EQ(S_OK, c->UnkeyAllTrackEvents(0));
  EXPECT_NE(S_OK, c->ValidateEvent(a));
  EXPECT_EQ(S_OK, c->ValidateEvent(b));
  EXPECT_NE(0u, c->KeyTrackEnable(0, FALSE, 2.0));  // room again
  ASSERT_EQ(S_OK, c->UnkeyEvent(b));
  EXPECT_NE(S_OK, c->UnkeyEvent(b));
  EXPECT_NE(S_OK, c->UnkeyEvent(0));
  c->Release();
}

TEST(D3DXAnimationController, ReferencesAndRegistrationLimits) {
  D3DXMATRIX bone;
  ID3DXAnimationController* c = Controller(&bone);
  ASSERT_NE(nullptr, c);
  ID3DXAnimationSet* walk = SetAt(c, 1);
  const ULONG held = walk->AddRef() - 1;  // the controller's reference and ours
  walk->Release();
  ASSERT_EQ(S_OK, c->SetTrackAnimationSet(1, walk));  // the track keeps one more
  EXPECT_EQ(held + 1, walk->AddRef() - 1);
  walk->Release();

  EXPECT_NE(S_OK, c->RegisterAnimationSet(walk));  // already there, and full
  D3DXMATRIX other;
  EXPECT_NE(S_OK, c->RegisterAnimationOutput("Other", &other, nullptr, nullptr, nullptr));  // full
  ID3DXAnimationSet* none = reinterpret_cast<ID3DXAnimationSet*>(1);
  EXPECT_NE(S_OK, c->GetAnimationSet(2, &none));
  EXPECT_EQ(nullptr, none);
  ID3DXAnimationSet* byName = nullptr;
  ASSERT_EQ(S_OK, c->GetAnimationSetByName("Walk", &byName));
  EXPECT_EQ(walk, byName);
  byName->Release();

  ASSERT_EQ(S_OK, c->UnregisterAnimationSet(walk));
  EXPECT_EQ(1u, c->GetNumAnimationSets());
  EXPECT_EQ(held, walk->AddRef() - 1);  // only the track's reference is left besides ours
  walk->Release();
  walk->Release();  // ours
  ASSERT_EQ(S_OK, c->AdvanceTime(0.5, nullptr));  // the track still plays it
  c->Release();
}

struct CountingHandler : ID3DXAnimationCallbackHandler {
  std::vector<std::intptr_t> seen;
  HRESULT HandleCallback(UINT, LPVOID data) override {
    seen.push_back(reinterpret_cast<std::intptr_t>(data));
    return S_OK;
  }
};

TEST(D3DXAnimationController, CallbackKeysCrossedByATrackReachTheHandler) {
  const D3DXKEY_CALLBACK keys[] = {{3.0f, reinterpret_cast<LPVOID>(2)}, {1.0f, reinterpret_cast<LPVOID>(1)}};
  ID3DXKeyframedAnimationSet* set = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateKeyframedAnimationSet("Cb", 4.0, D3DXPLAY_LOOP, 1, 2, keys, &set));
  const D3DXKEY_VECTOR3 moves[] = {{0.0f, D3DXVECTOR3(0, 0, 0)}, {4.0f, D3DXVECTOR3(4, 0, 0)}};
  ASSERT_EQ(S_OK, set->RegisterAnimationSRTKeys("Bone", 0, 0, 2, nullptr, nullptr, moves, nullptr));
  EXPECT_NE(S_OK, set->RegisterAnimationSRTKeys("Two", 0, 0, 2, nullptr, nullptr, moves, nullptr));  // one only

  D3DXMATRIX bone;
  ID3DXAnimationController* c = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateAnimationController(1, 1, 2, 4, &c));
  ASSERT_EQ(S_OK, c->RegisterAnimationOutput("Bone", &bone, nullptr, nullptr, nullptr));
  ASSERT_EQ(S_OK, c->RegisterAnimationSet(set));
  ASSERT_EQ(S_OK, c->SetTrackAnimationSet(0, set));
  set->Release();
  CountingHandler handler;
  ASSERT_EQ(S_OK, c->AdvanceTime(0.5, &handler));  // keys at 0.25 s and 0.75 s
  ExpectTranslation(bone, 2, 0, 0);
  ASSERT_EQ(S_OK, c->AdvanceTime(1.0, &handler));  // 0.5 to 1.5: 0.75, then 1.25 on the next lap
  EXPECT_EQ((std::vector<std::intptr_t>{1, 2, 1}), handler.seen);
  c->Release();
}

TEST(D3DXAnimationController, CloneAdvancesAloneAndWritesTheSharedOutputs) {
  D3DXMATRIX bone;
  ID3DXAnimationController* c = Controller(&bone);
  ASSERT_NE(nullptr, c);
  Play(c, 0, 1);
  ASSERT_NE(0u, c->KeyTrackEnable(0, FALSE, 10.0));
  ID3DXAnimationController* clone = nullptr;
  ASSERT_EQ(S_OK, c->CloneAnimationController(c->GetMaxNumAnimationOutputs(), c->GetMaxNumAnimationSets(),
                                              c->GetMaxNumTracks(), c->GetMaxNumEvents(), &clone));
  ASSERT_NE(nullptr, clone);
  EXPECT_EQ(c->GetMaxNumTracks(), clone->GetMaxNumTracks());
  EXPECT_EQ(c->GetMaxNumEvents(), clone->GetMaxNumEvents());
  ID3DXAnimationSet* mine = SetAt(c, 1);
  ID3DXAnimationSet* theirs = SetAt(clone, 1);
  EXPECT_EQ(mine, theirs);  // shared sets
  mine->Release();
  theirs->Release();
  EXPECT_EQ(0u, clone->GetUpcomingTrackEvent(0, 0));  // the clone has its own (empty) queue

  ASSERT_EQ(S_OK, clone->SetTrackPosition(0, 0.5));
  ASSERT_EQ(S_OK, clone->AdvanceTime(1.0, nullptr));
  ExpectTranslation(bone, 10, 10, 0);  // the clone writes the same frame
  EXPECT_DOUBLE_EQ(0.0, Desc(c, 0).Position);
  EXPECT_DOUBLE_EQ(0.0, c->GetTime());
  ASSERT_EQ(S_OK, c->AdvanceTime(0.5, nullptr));
  ExpectTranslation(bone, 5, 0, 0);
  EXPECT_DOUBLE_EQ(1.5, Desc(clone, 0).Position);

  // The clone outlives its source.
  c->Release();
  ASSERT_EQ(S_OK, clone->AdvanceTime(0.25, nullptr));
  ExpectTranslation(bone, 10, 15, 0);
  ID3DXAnimationController* small = nullptr;
  EXPECT_NE(S_OK, clone->CloneAnimationController(0, 2, 2, 30, &small));  // too few outputs
  EXPECT_EQ(nullptr, small);
  clone->Release();
}

}  // namespace
