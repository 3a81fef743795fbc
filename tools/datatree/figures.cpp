#include "figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "shapes.h"
#include "textures.h"

namespace datatree {
namespace {

// The skeleton. Bind pose: standing, arms hanging, every joint's axes
// along the model's (x right, y up, z forward).
enum Joint {
  kRoot,
  kHips,
  kSpine,
  kChest,
  kNeck,
  kHead,
  kShoulderL,
  kElbowL,
  kHandL,
  kHandEndL,
  kShoulderR,
  kElbowR,
  kHandR,
  kHandEndR,
  kHipL,
  kKneeL,
  kFootL,
  kHipR,
  kKneeR,
  kFootR,
  kJointCount
};

struct JointDef {
  const char* name;
  int parent;
  Vec3 offset;  // from the parent, at rest
};

const JointDef kJoints[kJointCount] = {
    {"Root", -1, {0, 0, 0}},
    {"Hips_Joint", kRoot, {0, 1.0f, 0}},
    {"Spine_Joint", kHips, {0, 0.16f, 0}},
    {"Chest_Joint", kSpine, {0, 0.26f, 0}},
    {"Neck_Joint", kChest, {0, 0.24f, 0}},
    {"Head_Joint", kNeck, {0, 0.08f, 0}},
    {"Shoulder_Left_Joint", kChest, {-0.21f, 0.19f, 0}},
    {"Elbow_Left_Joint", kShoulderL, {0, -0.29f, 0}},
    {"Hand_Left_Joint", kElbowL, {0, -0.27f, 0}},
    {"HandEnd_Left_Joint", kHandL, {0, -0.08f, 0.01f}},
    {"Shoulder_Right_Joint", kChest, {0.21f, 0.19f, 0}},
    {"Elbow_Right_Joint", kShoulderR, {0, -0.29f, 0}},
    {"Hand_Right_Joint", kElbowR, {0, -0.27f, 0}},
    {"HandEnd_Right_Joint", kHandR, {0, -0.08f, 0.01f}},
    {"Hip_Left_Joint", kHips, {-0.1f, -0.06f, 0}},
    {"Knee_Left_Joint", kHipL, {0, -0.45f, 0}},
    {"Foot_Left_Joint", kKneeL, {0, -0.43f, -0.01f}},
    {"Hip_Right_Joint", kHips, {0.1f, -0.06f, 0}},
    {"Knee_Right_Joint", kHipR, {0, -0.45f, 0}},
    {"Foot_Right_Joint", kKneeR, {0, -0.43f, -0.01f}},
};

Vec3 BindPosition(int j) {
  Vec3 p;
  for (; j >= 0; j = kJoints[j].parent) p = p + kJoints[j].offset;
  return p;
}

// ---------------------------------------------------------------- poses

// Rotation of each joint in degrees about its x (pitch: positive tips +y
// toward +z), z (roll) and y (yaw: positive turns +z toward +x), applied
// in that order, and a translation added to the rest offset.
struct Pose {
  std::array<Vec3, kJointCount> rot{};
  std::array<Vec3, kJointCount> move{};
};

enum Side { kLeft, kRight };

// Limb values are written for the right side; the left side mirrors them
// (roll and yaw change sign), so "outward" is a positive roll on both.
Vec3 Mirror(const Vec3& r, Side s) { return s == kRight ? r : Vec3{r.x, -r.y, -r.z}; }

void SetArm(Pose& p, Side s, const Vec3& shoulder, const Vec3& elbow, const Vec3& hand = {}) {
  const int base = s == kRight ? kShoulderR : kShoulderL;
  p.rot[base] = Mirror(shoulder, s);
  p.rot[base + 1] = Mirror(elbow, s);
  p.rot[base + 2] = Mirror(hand, s);
}

void SetArms(Pose& p, const Vec3& shoulder, const Vec3& elbow, const Vec3& hand = {}) {
  SetArm(p, kRight, shoulder, elbow, hand);
  SetArm(p, kLeft, shoulder, elbow, hand);
}

void SetLeg(Pose& p, Side s, const Vec3& hip, const Vec3& knee, const Vec3& foot = {}) {
  const int base = s == kRight ? kHipR : kHipL;
  p.rot[base] = Mirror(hip, s);
  p.rot[base + 1] = Mirror(knee, s);
  p.rot[base + 2] = Mirror(foot, s);
}

void SetLegs(Pose& p, const Vec3& hip, const Vec3& knee) {
  SetLeg(p, kRight, hip, knee);
  SetLeg(p, kLeft, hip, knee);
}

// Turns the wrist so that the hand's z axis (where shots leave and the
// hand item points) is tipped `down` degrees below the horizontal and
// faces forward, undoing the pitch and yaw of the chain above it.
void AimHand(Pose& p, Side s, float down) {
  const int shoulder = s == kRight ? kShoulderR : kShoulderL;
  const float pitch = p.rot[kRoot].x + p.rot[kHips].x + p.rot[kSpine].x + p.rot[kChest].x +
                      p.rot[shoulder].x + p.rot[shoulder + 1].x;
  const float yaw =
      p.rot[kHips].y + p.rot[kSpine].y + p.rot[kChest].y + p.rot[shoulder].y + p.rot[shoulder + 1].y;
  p.rot[shoulder + 2].x = down - pitch;
  p.rot[shoulder + 2].y = -yaw;
}

// Keeps the soles level: the foot undoes the leg's pitch.
void LevelFeet(Pose& p) {
  for (int hip : {kHipL, kHipR}) p.rot[hip + 2].x = -(p.rot[kHips].x + p.rot[hip].x + p.rot[hip + 1].x);
}

Pose Stand() {
  Pose p;
  SetArms(p, {0, 0, 6}, {-12, 0, 0});
  AimHand(p, kRight, 25);
  AimHand(p, kLeft, 25);
  return p;
}

Pose Ready(float crouch = 0) {
  Pose p;
  p.move[kHips] = {0, -0.08f - crouch, 0};
  p.rot[kSpine].x = 8;
  p.rot[kChest].x = 4;
  SetLegs(p, {-15 - crouch * 60, 0, 6}, {30 + crouch * 120, 0, 0});
  LevelFeet(p);
  SetArms(p, {-35, 0, 12}, {-55, 0, 0});
  AimHand(p, kRight, 0);
  AimHand(p, kLeft, 0);
  return p;
}

// Both sides exchanged: a motion to one side becomes the same to the other.
Pose Mirrored(const Pose& in) {
  Pose p = in;
  const std::pair<int, int> pairs[] = {{kShoulderL, kShoulderR}, {kElbowL, kElbowR}, {kHandL, kHandR},
                                       {kHandEndL, kHandEndR},   {kHipL, kHipR},     {kKneeL, kKneeR},
                                       {kFootL, kFootR}};
  for (auto [l, r] : pairs) {
    p.rot[l] = Mirror(in.rot[r], kLeft);
    p.rot[r] = Mirror(in.rot[l], kLeft);
  }
  for (int j : {kRoot, kHips, kSpine, kChest, kNeck, kHead}) {
    p.rot[j] = Mirror(in.rot[j], kLeft);
    p.move[j] = {-in.move[j].x, in.move[j].y, in.move[j].z};
  }
  return p;
}

struct Key {
  float time;  // seconds
  Pose pose;
};

struct Motion {
  std::string name;
  std::vector<Key> keys;  // the last key's time is the period; sets loop
};

// A motion that plays once and then holds its last pose until `hold`.
Motion Once(std::string name, std::vector<Key> keys, float hold) {
  Pose last = keys.back().pose;
  keys.push_back({hold, last});
  return {std::move(name), std::move(keys)};
}

// A loop: the first pose again at the period.
Motion Loop(std::string name, std::vector<Key> keys, float period) {
  Pose first = keys.front().pose;
  keys.push_back({period, first});
  return {std::move(name), std::move(keys)};
}

Pose WalkPhase(float swing, float lift, float lean, float arm) {
  Pose p = Stand();
  p.rot[kSpine].x = lean;
  SetLeg(p, kRight, {-swing, 0, 0}, {10, 0, 0});
  SetLeg(p, kLeft, {swing * 0.8f, 0, 0}, {lift, 0, 0});
  LevelFeet(p);
  SetArm(p, kRight, {arm, 0, 6}, {-20, 0, 0});
  SetArm(p, kLeft, {-arm, 0, 6}, {-20, 0, 0});
  AimHand(p, kRight, 25);
  AimHand(p, kLeft, 25);
  p.rot[kChest].y = swing * 0.2f;
  return p;
}

Pose WalkPass(float lift, float bob) {
  Pose p = Stand();
  SetLeg(p, kRight, {-5, 0, 0}, {5, 0, 0});
  SetLeg(p, kLeft, {-10, 0, 0}, {lift, 0, 0});
  LevelFeet(p);
  p.move[kHips].y = bob;
  return p;
}

Motion Gait(const std::string& name, float swing, float lift, float lean, float arm, float period,
            bool backward) {
  Pose a = WalkPhase(swing, lift * 0.5f, lean, arm), b = WalkPass(lift, 0.03f);
  Pose c = Mirrored(a), d = Mirrored(b);
  for (Pose* p : {&a, &b, &c, &d}) p->rot[kSpine].x = lean;
  const float q = period / 4;
  if (backward) return Loop(name, {{0, a}, {q, d}, {2 * q, c}, {3 * q, b}}, period);
  return Loop(name, {{0, a}, {q, b}, {2 * q, c}, {3 * q, d}}, period);
}

Pose Lying(bool faceDown) {
  Pose p = Stand();
  p.rot[kRoot].x = faceDown ? 90.0f : -90.0f;
  p.move[kRoot] = {0, 0.16f, 0};
  SetLeg(p, kRight, {-12, 0, 8}, {20, 0, 0});
  SetLeg(p, kLeft, {-6, 0, 10}, {12, 0, 0});
  if (faceDown) {
    SetArm(p, kRight, {-150, 0, 20}, {-10, 0, 0});
    SetArm(p, kLeft, {-160, 0, 15}, {-10, 0, 0});
  } else {
    SetArm(p, kRight, {-20, 0, 60}, {-20, 0, 0});
    SetArm(p, kLeft, {-10, 0, 70}, {-30, 0, 0});
  }
  p.rot[kHead].y = 25;
  return p;
}

Pose Recoil(float k) {
  Pose p = Ready();
  p.rot[kSpine].x = -25 * k;
  p.rot[kChest].x = -10 * k;
  p.rot[kHead].x = -20 * k;
  p.move[kHips] = {0, -0.06f, -0.12f * k};
  SetArm(p, kRight, {-60, 0, 35}, {-20, 0, 0});
  SetArm(p, kLeft, {-55, 0, 40}, {-25, 0, 0});
  return p;
}

std::vector<Motion> BuildMotions() {
  std::vector<Motion> m;
  const Pose stand = Stand(), ready = Ready();

  {  // 0: neutral, breathing
    Pose b = stand;
    b.rot[kChest].x = -2;
    b.rot[kShoulderR].z += 2;
    b.rot[kShoulderL].z -= 2;
    b.move[kHips].y = -0.012f;
    m.push_back(Loop("Neutral", {{0, stand}, {1.0f, b}}, 2.0f));
  }
  m.push_back(Gait("Walk", 25, 50, 2, 20, 1.0f, false));  // 1
  {                                                       // 2: ready, bouncing on bent knees
    Pose b = Ready(0.04f);
    m.push_back(Loop("Ready", {{0, ready}, {0.4f, b}}, 0.8f));
  }
  m.push_back(Gait("Dash", 50, 100, 25, 50, 0.5f, false));    // 3
  m.push_back(Gait("WalkBack", 20, 40, -4, 15, 1.2f, true));  // 4
  {                                                           // 5 and 6: side steps
    Pose a = ready, b = ready;
    SetLeg(a, kLeft, {-15, 0, 25}, {30, 0, 0});
    SetLeg(a, kRight, {-15, 0, 2}, {30, 0, 0});
    a.rot[kSpine].z = 8;
    a.move[kHips].x = -0.08f;
    SetLeg(b, kLeft, {-15, 0, 2}, {30, 0, 0});
    SetLeg(b, kRight, {-15, 0, 12}, {30, 0, 0});
    b.move[kHips].y = -0.05f;
    LevelFeet(a);
    LevelFeet(b);
    m.push_back(Loop("StepLeft", {{0, b}, {0.3f, a}}, 0.6f));
    m.push_back(Loop("StepRight", {{0, Mirrored(b)}, {0.3f, Mirrored(a)}}, 0.6f));
  }
  {  // 7: jump
    Pose crouch = Ready(0.25f), air = stand, land = Ready(0.2f);
    SetArms(crouch, {40, 0, 10}, {-10, 0, 0});
    air.move[kHips].y = 0.55f;
    SetLeg(air, kRight, {-45, 0, 5}, {80, 0, 0});
    SetLeg(air, kLeft, {-35, 0, 5}, {70, 0, 0});
    SetArms(air, {-150, 0, 20}, {-10, 0, 0});
    m.push_back(Loop("Jump", {{0, ready}, {0.25f, crouch}, {0.5f, air}, {0.85f, land}}, 1.2f));
  }
  {  // 8: hovering
    Pose a = stand, b;
    a.move[kHips].y = 0.3f;
    SetLeg(a, kRight, {-10, 0, 4}, {25, 0, 30});
    SetLeg(a, kLeft, {-4, 0, 4}, {35, 0, 30});
    SetArms(a, {-10, 0, 50}, {-20, 0, 0});
    b = a;
    b.move[kHips].y = 0.38f;
    m.push_back(Loop("Float", {{0, a}, {0.8f, b}}, 1.6f));
  }
  {  // 9: guard, arms crossed before the face
    Pose a = ready;
    SetArm(a, kRight, {-80, -35, 0}, {-70, 0, 0});
    SetArm(a, kLeft, {-75, -30, 0}, {-75, 0, 0});
    Pose b = a;
    b.move[kHips].y -= 0.02f;
    m.push_back(Loop("Guard", {{0, a}, {0.5f, b}}, 1.0f));
  }
  {  // 10: taunt, beckoning with the right hand, the left on the hip
    Pose a = stand;
    SetArm(a, kLeft, {0, 0, 35}, {-80, 0, 20});
    SetArm(a, kRight, {-80, 0, 5}, {-10, 0, 0});
    a.rot[kHead].z = -10;
    Pose b = a;
    b.rot[kElbowR].x = -75;
    m.push_back(Loop("Taunt", {{0, a}, {0.4f, b}, {0.8f, a}}, 1.5f));
  }
  {  // 11: wave
    Pose a = stand;
    SetArm(a, kRight, {0, 0, 150}, {0, 0, 30});
    Pose b = a;
    SetArm(b, kRight, {0, 0, 150}, {0, 0, -30});
    m.push_back(Loop("Wave", {{0, a}, {0.5f, b}}, 1.0f));
  }
  {  // 12: looking around
    Pose l = stand, r = stand;
    l.rot[kHead].y = -60;
    l.rot[kChest].y = -20;
    r.rot[kHead].y = 60;
    r.rot[kChest].y = 20;
    m.push_back(Loop("LookAround", {{0, stand}, {0.75f, r}, {1.5f, stand}, {2.25f, l}}, 3.0f));
  }
  {  // 13: crouching
    Pose a = stand;
    a.move[kHips].y = -0.42f;
    SetLegs(a, {-85, 0, 12}, {130, 0, 0});
    LevelFeet(a);
    a.rot[kSpine].x = 30;
    SetArms(a, {-40, 0, 10}, {-20, 0, 0});
    Pose b = a;
    b.rot[kChest].x = 4;
    m.push_back(Loop("Crouch", {{0, a}, {1.0f, b}}, 2.0f));
  }
  {  // 14: kick
    Pose chamber = ready, kick = ready;
    SetLeg(chamber, kRight, {-70, 0, 5}, {100, 0, 0});
    SetLeg(kick, kRight, {-95, 0, 5}, {0, 0, 0}, {-20, 0, 0});
    kick.rot[kSpine].x = -15;
    m.push_back(Loop("Kick", {{0, ready}, {0.2f, chamber}, {0.35f, kick}, {0.55f, chamber}}, 1.0f));
  }
  {  // 15: a full turn with the arms spread
    Pose a = stand;
    SetArms(a, {0, 0, 80}, {0, 0, 0});
    Pose b = a, c = a;
    b.rot[kRoot].y = 120;
    c.rot[kRoot].y = 240;
    m.push_back(Loop("Spin", {{0, a}, {0.333f, b}, {0.667f, c}}, 1.0f));
  }
  {  // 16: casting, both arms overhead
    Pose a = stand;
    a.rot[kChest].x = -10;
    SetArms(a, {-165, 0, 15}, {0, 0, 0});
    Pose b = a;
    b.rot[kShoulderR].z = 30;
    b.rot[kShoulderL].z = -30;
    m.push_back(Loop("Cast", {{0, a}, {0.5f, b}}, 1.0f));
  }
  m.push_back(Loop("HitFront", {{0, ready}, {0.1f, Recoil(1)}, {0.35f, Recoil(0.4f)}}, 0.6f));  // 17
  {  // 18: struck from behind
    Pose a = ready;
    a.rot[kSpine].x = 30;
    a.rot[kHead].x = 20;
    a.move[kHips].z = 0.1f;
    SetArm(a, kRight, {50, 0, 20}, {-10, 0, 0});
    SetArm(a, kLeft, {45, 0, 25}, {-10, 0, 0});
    m.push_back(Loop("HitBack", {{0, ready}, {0.1f, a}}, 0.6f));
  }
  {  // 19: knocked down onto the back, lying until the get-up
    Pose falling = Recoil(1);
    falling.rot[kRoot].x = -45;
    falling.move[kRoot].y = 0.1f;
    SetLeg(falling, kRight, {-30, 0, 5}, {60, 0, 0});
    SetLeg(falling, kLeft, {-25, 0, 5}, {50, 0, 0});
    m.push_back(Once("KnockDown", {{0, Recoil(1)}, {0.18f, falling}, {0.4f, Lying(false)}}, 10.0f));
  }
  {  // 20: getting up from the back to the ready stance
    Pose sit = Lying(false);
    sit.rot[kRoot].x = -35;
    sit.move[kRoot].y = 0.05f;
    SetLeg(sit, kRight, {-80, 0, 10}, {110, 0, 0});
    SetLeg(sit, kLeft, {-70, 0, 10}, {100, 0, 0});
    sit.rot[kSpine].x = 30;
    m.push_back(Once("GetUp", {{0, Lying(false)}, {0.15f, sit}, {0.35f, ready}}, 3.0f));
  }
  {  // 21: defeated: to the knees, then face down
    Pose kneel = stand;
    kneel.move[kHips].y = -0.43f;
    SetLegs(kneel, {-5, 0, 6}, {90, 0, 0});
    kneel.rot[kChest].x = 30;
    kneel.rot[kHead].x = 30;
    SetArms(kneel, {20, 0, 10}, {-5, 0, 0});
    m.push_back(Once("Defeat", {{0, Recoil(1)}, {0.3f, kneel}, {0.8f, Lying(true)}}, 60.0f));
  }
  {  // 22: first strike, a level sweep of the item from right to left
    Pose wind = ready, swing = ready, follow = ready;
    wind.rot[kChest].y = 50;
    wind.rot[kSpine].y = 20;
    SetArm(wind, kRight, {-40, 0, 80}, {-30, 0, 0});
    AimHand(wind, kRight, 0);
    wind.rot[kHandR].y += 70;
    swing.rot[kChest].y = -40;
    swing.rot[kSpine].y = -20;
    SetArm(swing, kRight, {-85, 0, 30}, {-10, 0, 0});
    AimHand(swing, kRight, 0);
    follow.rot[kChest].y = -70;
    follow.rot[kSpine].y = -25;
    SetArm(follow, kRight, {-80, -40, 10}, {-10, 0, 0});
    AimHand(follow, kRight, 0);
    follow.rot[kHandR].y -= 70;
    m.push_back(Loop("Attack1", {{0, ready}, {0.1f, wind}, {0.25f, swing}, {0.4f, follow}}, 0.8f));
  }
  {  // 23: second strike, a backhand from left to right
    Pose wind = ready, swing = ready, follow = ready;
    wind.rot[kChest].y = -60;
    SetArm(wind, kRight, {-80, -50, 10}, {-60, 0, 0});
    AimHand(wind, kRight, 10);
    wind.rot[kHandR].y -= 70;  // the item's tip out to the left
    swing.rot[kChest].y = 50;
    SetArm(swing, kRight, {-70, 0, 90}, {0, 0, 0});
    AimHand(swing, kRight, 0);
    follow.rot[kChest].y = 65;
    follow.rot[kSpine].y = 15;
    SetArm(follow, kRight, {-50, 30, 100}, {0, 0, 0});
    AimHand(follow, kRight, 0);
    follow.rot[kHandR].y += 60;
    m.push_back(Loop("Attack2", {{0, ready}, {0.12f, wind}, {0.3f, swing}, {0.45f, follow}}, 0.8f));
  }
  {  // 24: third strike, overhead and down
    Pose raise = ready, slam = Ready(0.12f);
    raise.rot[kChest].x = -10;
    SetArm(raise, kRight, {-170, 0, 10}, {-20, 0, 0});
    AimHand(raise, kRight, -90);
    slam.rot[kSpine].x = 30;
    SetArm(slam, kRight, {-45, 0, 5}, {-10, 0, 0});
    AimHand(slam, kRight, 30);
    m.push_back(Loop("Attack3", {{0, ready}, {0.15f, raise}, {0.3f, slam}}, 0.64f));
  }
  {  // 25: thrust
    Pose pull = ready, lunge = ready;
    pull.rot[kChest].y = 30;
    SetArm(pull, kRight, {30, 0, 10}, {-100, 0, 0});
    AimHand(pull, kRight, 0);
    lunge.rot[kChest].y = -20;
    lunge.move[kHips] = {0, -0.12f, 0.25f};
    SetLeg(lunge, kRight, {-45, 0, 4}, {45, 0, 0});
    SetLeg(lunge, kLeft, {25, 0, 4}, {10, 0, 0});
    LevelFeet(lunge);
    SetArm(lunge, kRight, {-90, 0, 0}, {0, 0, 0});
    AimHand(lunge, kRight, 0);
    m.push_back(Loop("Thrust", {{0, ready}, {0.15f, pull}, {0.3f, lunge}}, 0.8f));
  }
  {  // 26 and 27: aiming with one hand, four shots a period
    Pose aim = ready, kick = ready;
    aim.rot[kChest].y = -15;
    SetArm(aim, kRight, {-88, 0, 0}, {0, 0, 0});
    SetArm(aim, kLeft, {20, 0, 15}, {-20, 0, 0});
    AimHand(aim, kRight, 0);
    AimHand(aim, kLeft, 30);
    kick = aim;
    kick.rot[kShoulderR].x = -78;
    AimHand(kick, kRight, -10);
    std::vector<Key> keys;
    for (int i = 0; i < 4; ++i) {
      keys.push_back({0.25f * i, aim});
      keys.push_back({0.25f * i + 0.06f, kick});
    }
    m.push_back(Loop("Shoot", keys, 1.0f));
    for (Key& k : keys) k.pose = Mirrored(k.pose);
    m.push_back(Loop("ShootLeft", keys, 1.0f));
  }
  {  // 28: the special: gathering, then bursting open
    Pose gather = Ready(0.2f), burst = ready;
    SetArms(gather, {-80, -35, 0}, {-70, 0, 0});
    gather.rot[kHead].x = 20;
    burst.move[kHips].y = 0.05f;
    burst.rot[kChest].x = -20;
    burst.rot[kHead].x = -15;
    SetArms(burst, {-20, 0, 130}, {0, 0, 0});
    Pose high = burst;
    high.rot[kShoulderR].z = 140;
    high.rot[kShoulderL].z = -140;
    m.push_back(Once("Special", {{0, ready}, {0.4f, gather}, {0.75f, burst}, {1.2f, high}}, 1.6f));
  }
  {  // 29: charging, hunched and trembling
    Pose a = Ready(0.1f);
    a.rot[kSpine].x = 35;
    SetArms(a, {0, 0, 25}, {-100, 0, 0});
    Pose b = a, c = a;
    b.move[kHips].x = 0.035f;
    b.rot[kChest].z = 4;
    c.move[kHips].x = -0.035f;
    c.rot[kChest].z = -4;
    m.push_back(Loop("Charge", {{0, a}, {0.125f, b}, {0.25f, a}, {0.375f, c}}, 0.5f));
  }
  {  // 30: barrage, both hands pushing forward in turn
    Pose r = ready;
    r.rot[kChest].y = -12;
    SetArm(r, kRight, {-88, 0, 0}, {0, 0, 0});
    SetArm(r, kLeft, {-30, 0, 10}, {-90, 0, 0});
    AimHand(r, kRight, 0);
    AimHand(r, kLeft, 0);
    m.push_back(Loop("Barrage", {{0, r}, {0.3f, Mirrored(r)}}, 0.6f));
  }
  {  // 31: victory, a fist raised and a hop
    Pose a = stand;
    SetArm(a, kRight, {-10, 0, 165}, {0, 0, 0});
    SetArm(a, kLeft, {0, 0, 30}, {-80, 0, 20});
    Pose up = a, down = a;
    up.move[kHips].y = 0.15f;
    SetLegs(up, {-20, 0, 4}, {40, 0, 0});
    LevelFeet(up);
    down.move[kHips].y = -0.05f;
    m.push_back(Loop("Victory", {{0, a}, {0.4f, up}, {0.75f, down}}, 1.5f));
  }
  {  // 32: the setting screen's pose: item over the shoulder, hand on hip
    Pose a = stand;
    SetArm(a, kRight, {-20, 0, 25}, {-130, 0, 0});
    AimHand(a, kRight, -150);
    SetArm(a, kLeft, {0, 0, 40}, {-70, 0, 20});
    a.rot[kHips].z = 5;
    a.rot[kHead].z = -8;
    SetLeg(a, kLeft, {-10, 0, 8}, {15, 0, 0});
    Pose b = a;
    b.rot[kHips].z = -3;
    b.rot[kHead].z = 6;
    b.rot[kShoulderL].z -= 10;
    m.push_back(Loop("SettingPose", {{0, a}, {1.0f, b}}, 2.0f));
  }
  {  // 33: a bow
    Pose bow = stand;
    bow.rot[kSpine].x = 45;
    bow.rot[kChest].x = 10;
    bow.rot[kHead].x = 10;
    m.push_back(Loop("Bow", {{0, stand}, {0.6f, bow}, {1.2f, bow}}, 2.0f));
  }
  return m;
}

Mat LocalMatrix(const Pose& p, int j) {
  const Vec3& r = p.rot[static_cast<std::size_t>(j)];
  return RotationX(r.x) * RotationZ(r.z) * RotationY(r.y) *
         Translation(kJoints[j].offset + p.move[static_cast<std::size_t>(j)]);
}

constexpr std::uint32_t kTicksPerSecond = 4800;

std::vector<XAnimationSet> SkeletonSets(const std::vector<Motion>& motions) {
  // D3DX numbers a file's sets from the last one: write the last index first.
  std::vector<XAnimationSet> sets;
  for (auto it = motions.rbegin(); it != motions.rend(); ++it) {
    XAnimationSet s;
    s.name = it->name;
    for (int j = 0; j < kJointCount; ++j) {
      XAnimation a;
      a.frame = kJoints[j].name;
      for (const Key& k : it->keys) {
        a.times.push_back(static_cast<std::uint32_t>(std::lround(k.time * kTicksPerSecond)));
        a.matrices.push_back(LocalMatrix(k.pose, j));
      }
      s.animations.push_back(std::move(a));
    }
    sets.push_back(std::move(s));
  }
  return sets;
}

// The frame tree at rest, with the body's mesh in the root frame.
XFrame SkeletonFrames(XMesh body) {
  std::vector<XFrame> frames(kJointCount);
  for (int j = 0; j < kJointCount; ++j) {
    frames[j].name = kJoints[j].name;
    frames[j].local = Translation(kJoints[j].offset);
  }
  // Children before parents, so that each is complete when it is moved in.
  for (int j = kJointCount - 1; j > 0; --j) {
    XFrame& parent = frames[static_cast<std::size_t>(kJoints[j].parent)];
    parent.children.insert(parent.children.begin(), std::move(frames[static_cast<std::size_t>(j)]));
  }
  frames[0].meshes.push_back(std::move(body));
  return std::move(frames[0]);
}

// ---------------------------------------------------------------- bodies

UvFn Tiled(SkinPart part) {
  const Tile t = SkinTile(part);
  return TileUv(t.u0, t.v0, t.u1, t.v1);
}

// Weights of a limb part from joint `bone` toward `child`: the first fifth
// blends into the parent bone, the last fifth into the child's.
WeightFn Limb(int bone, int parentBone, int childBone) {
  const Vec3 a = BindPosition(bone), b = BindPosition(childBone < 0 ? bone : childBone);
  return [=](const Vec3& p) {
    const Vec3 d = b - a;
    const float len2 = std::max(Dot(d, d), 1e-6f);
    const float t = std::clamp(Dot(p - a, d) / len2, 0.0f, 1.0f);
    if (t < 0.2f && parentBone >= 0) return Pair(bone, parentBone, 0.5f * (1 - t / 0.2f));
    if (t > 0.8f && childBone >= 0) return Pair(bone, childBone, 0.5f * (t - 0.8f) / 0.2f);
    return Rigid(bone);
  };
}

// A joint's ball: the upper half follows the parent, the lower the child.
WeightFn Ball(int parentBone, int childBone, const Vec3& centre, float radius) {
  return [=](const Vec3& p) { return Pair(parentBone, childBone, 0.5f - (p.y - centre.y) / (2 * radius)); };
}

// By height between two bones: below `low` all `lower`, above `high` all `upper`.
WeightFn ByHeight(int lower, int upper, float low, float high) {
  return [=](const Vec3& p) { return Pair(lower, upper, (p.y - low) / (high - low)); };
}

struct BodyStyle {
  bool longHair;
  bool skirt;
  bool coat;
  bool enemy;
};

void AddHead(MeshBuilder& b, const BodyStyle& s) {
  const Vec3 head = BindPosition(kHead);
  const Vec3 c = head + Vec3{0, s.enemy ? 0.05f : 0.14f, 0.01f};
  const Vec3 r = s.enemy ? Vec3{0.22f, 0.18f, 0.2f} : Vec3{0.135f, 0.155f, 0.145f};
  const WeightFn w = [](const Vec3&) { return Rigid(kHead); };
  const Tile face = SkinTile(kFace);
  const UvFn faceUv = [=](float u, float v) {
    return Uv{face.u0 + (face.u1 - face.u0) * u, face.v0 + (face.v1 - face.v0) * (0.05f + 0.9f * v)};
  };
  const SkinPart cap = s.enemy ? kClothMain : kHair;
  b.Ellipsoid(c, r, -60, 60, -50, 35, 8, 8, faceUv, w);         // the face
  b.Ellipsoid(c, r, 60, 300, -90, 90, 12, 10, Tiled(cap), w);   // back and sides
  b.Ellipsoid(c, r, -60, 60, 35, 90, 8, 3, Tiled(cap), w);      // the top
  b.Ellipsoid(c, r, -60, 60, -90, -50, 8, 3, Tiled(kSkin), w);  // the chin
  if (s.enemy) {
    // Two horns.
    for (int side : {-1, 1}) {
      const Vec3 base = c + Vec3{side * 0.12f, 0.12f, 0};
      b.Tube(base, base + Vec3{side * 0.12f, 0.22f, -0.04f}, 0.05f, 0.005f, 8, 3, Tiled(kHair), w);
    }
    return;
  }
  if (s.longHair) {
    const Vec3 back = head + Vec3{0, -0.08f, -0.1f};
    b.Ellipsoid(back, {0.16f, 0.32f, 0.07f}, 0, 360, -90, 90, 12, 8, Tiled(kHair),
                ByHeight(kChest, kHead, head.y - 0.3f, head.y));
    // A gold pin.
    b.Ellipsoid(c + Vec3{0.11f, 0.08f, 0.02f}, {0.035f, 0.035f, 0.02f}, 0, 360, -90, 90, 8, 5, Tiled(kMetal),
                w);
  } else {
    for (int side : {-1, 1}) {
      b.Ellipsoid(c + Vec3{side * 0.11f, -0.02f, -0.01f}, {0.05f, 0.1f, 0.09f}, 0, 360, -90, 90, 8, 6,
                  Tiled(kHair), w);
    }
    b.Ellipsoid(c + Vec3{0, 0.02f, -0.09f}, {0.12f, 0.13f, 0.07f}, 0, 360, -90, 90, 10, 6, Tiled(kHair), w);
  }
}

void AddTorso(MeshBuilder& b, const BodyStyle& s) {
  const Vec3 hips = BindPosition(kHips), spine = BindPosition(kSpine), chest = BindPosition(kChest);
  const Vec3 neck = BindPosition(kNeck), head = BindPosition(kHead);
  b.Tube(neck - Vec3{0, 0.04f, 0}, head + Vec3{0, 0.06f, 0}, 0.05f, 0.045f, 10, 3, Tiled(kSkin),
         ByHeight(kNeck, kHead, neck.y, head.y + 0.04f));
  if (s.enemy) {
    b.Ellipsoid(spine + Vec3{0, 0.1f, 0}, {0.38f, 0.44f, 0.34f}, 0, 360, -90, 90, 20, 12, Tiled(kClothMain),
                [=](const Vec3& p) {
                  if (p.y < spine.y)
                    return Pair(kHips, kSpine, (p.y - (hips.y - 0.1f)) / (spine.y - hips.y + 0.1f));
                  return Pair(kSpine, kChest, (p.y - spine.y) / (chest.y - spine.y));
                });
    b.Tube(spine - Vec3{0, 0.04f, 0}, spine + Vec3{0, 0.04f, 0}, 0.385f, 0.39f, 20, 1, Tiled(kClothTrim),
           [](const Vec3&) { return Rigid(kSpine); });
    return;
  }
  b.Ellipsoid(chest + Vec3{0, 0.06f, 0}, {0.19f, 0.19f, 0.12f}, 0, 360, -90, 90, 16, 10, Tiled(kClothMain),
              ByHeight(kSpine, kChest, chest.y - 0.12f, chest.y));
  b.Ellipsoid(spine + Vec3{0, 0.1f, 0}, {0.15f, 0.16f, 0.105f}, 0, 360, -90, 90, 14, 8, Tiled(kClothMain),
              [=](const Vec3& p) {
                if (p.y < spine.y) return Pair(kHips, kSpine, (p.y - hips.y) / (spine.y - hips.y));
                return Pair(kSpine, kChest, (p.y - spine.y) / (chest.y - spine.y) * 0.6f);
              });
  b.Ellipsoid(hips + Vec3{0, -0.02f, 0}, {0.165f, 0.12f, 0.115f}, 0, 360, -90, 90, 14, 8, Tiled(kClothTrim),
              [](const Vec3&) { return Rigid(kHips); });
  b.Tube(spine - Vec3{0, 0.02f, 0}, spine + Vec3{0, 0.03f, 0}, 0.152f, 0.15f, 16, 1,
         Tiled(s.coat ? kMetal : kClothTrim), [](const Vec3&) { return Rigid(kSpine); });
  // A skirt or a coat's tails follow the thighs more toward their hem.
  auto hem = [=](float top, float bottom, float follow) -> WeightFn {
    return [=](const Vec3& p) {
      const float t = std::clamp((top - p.y) / (top - bottom), 0.0f, 1.0f) * follow;
      return Pair(kHips, p.x < 0 ? kHipL : kHipR, t * std::min(1.0f, std::fabs(p.x) / 0.15f + 0.3f));
    };
  };
  if (s.skirt) {
    const float top = hips.y + 0.08f, bottom = 0.52f;
    b.Tube({0, top, 0}, {0, bottom, 0}, 0.17f, 0.4f, 20, 5, Tiled(kClothMain), hem(top, bottom, 0.45f));
    b.Tube({0, bottom + 0.02f, 0}, {0, bottom - 0.03f, 0}, 0.4f, 0.415f, 20, 1, Tiled(kMetal),
           hem(top, bottom, 0.45f));
  }
  if (s.coat) {
    const float top = hips.y + 0.05f, bottom = 0.42f;
    b.Tube({0, top, 0}, {0, bottom, -0.02f}, 0.17f, 0.3f, 14, 5, Tiled(kClothMain), hem(top, bottom, 0.35f),
           100, 260);
    // The scarf.
    b.Tube(neck - Vec3{0, 0.05f, 0}, neck + Vec3{0, 0.02f, 0}, 0.085f, 0.07f, 12, 1, Tiled(kMetal),
           [](const Vec3&) { return Rigid(kNeck); });
  }
}

void AddArm(MeshBuilder& b, Side side, const BodyStyle& s) {
  const int sh = side == kRight ? kShoulderR : kShoulderL;
  const Vec3 ps = BindPosition(sh), pe = BindPosition(sh + 1), ph = BindPosition(sh + 2);
  const float k = s.enemy ? 1.6f : 1.0f;
  const SkinPart sleeve = s.enemy ? kClothTrim : kClothMain;
  b.Ellipsoid(ps, {0.075f * k, 0.075f * k, 0.075f * k}, 0, 360, -90, 90, 10, 6, Tiled(sleeve),
              Ball(kChest, sh, ps, 0.075f * k));
  if (s.coat) {
    b.Ellipsoid(ps + Vec3{0, 0.04f, 0}, {0.1f, 0.055f, 0.1f}, 0, 360, -90, 90, 10, 6, Tiled(kMetal),
                Ball(kChest, sh, ps, 0.1f));
  }
  b.Tube(ps, pe, 0.055f * k, 0.046f * k, 10, 4, Tiled(sleeve), Limb(sh, kChest, sh + 1));
  b.Ellipsoid(pe, {0.047f * k, 0.047f * k, 0.047f * k}, 0, 360, -90, 90, 8, 6,
              Tiled(s.coat ? kClothMain : kSkin), Ball(sh, sh + 1, pe, 0.047f * k));
  b.Tube(pe, ph, 0.046f * k, 0.038f * k, 10, 4, Tiled(s.coat || s.enemy ? sleeve : kSkin),
         Limb(sh + 1, sh, sh + 2));
  b.Ellipsoid(ph + Vec3{0, -0.045f, 0.01f}, Vec3{0.045f, 0.06f, 0.04f} * k, 0, 360, -90, 90, 8, 6,
              Tiled(s.enemy ? kMetal : kClothTrim), [=](const Vec3&) { return Rigid(sh + 2); });
}

void AddLeg(MeshBuilder& b, Side side, const BodyStyle& s) {
  const int hip = side == kRight ? kHipR : kHipL;
  const Vec3 ph = BindPosition(hip), pk = BindPosition(hip + 1), pf = BindPosition(hip + 2);
  const float k = s.enemy ? 1.5f : 1.0f;
  b.Tube(ph, pk, 0.08f * k, 0.06f * k, 10, 4, Tiled(kClothTrim), Limb(hip, kHips, hip + 1));
  b.Ellipsoid(pk, Vec3{0.06f, 0.06f, 0.06f} * k, 0, 360, -90, 90, 8, 6, Tiled(kBoots),
              Ball(hip, hip + 1, pk, 0.06f * k));
  b.Tube(pk, pf, 0.06f * k, 0.045f * k, 10, 4, Tiled(kBoots), Limb(hip + 1, hip, hip + 2));
  b.Ellipsoid(pf + Vec3{0, -0.01f, 0.05f}, Vec3{0.055f, 0.045f, 0.11f} * k, 0, 360, -90, 90, 10, 6,
              Tiled(kBoots), [=](const Vec3&) { return Rigid(hip + 2); });
}

XMesh FigureBody(Figure f, const std::string& texture) {
  BodyStyle s{};
  s.longHair = f == Figure::kCrimson;
  s.skirt = f == Figure::kCrimson;
  s.coat = f == Figure::kSilver;
  s.enemy = f == Figure::kEnemy;
  MeshBuilder b;
  AddHead(b, s);
  AddTorso(b, s);
  AddArm(b, kLeft, s);
  AddArm(b, kRight, s);
  AddLeg(b, kLeft, s);
  AddLeg(b, kRight, s);
  XMaterial m;
  m.diffuse = {1, 1, 1, 1};
  m.power = 20;
  m.specular = {0.3f, 0.3f, 0.3f, 1};
  m.emissive = {0.25f, 0.25f, 0.25f, 1};
  m.texture = texture;
  std::vector<std::string> names;
  std::vector<Vec3> bind;
  for (int j = 0; j < kJointCount; ++j) {
    names.push_back(kJoints[j].name);
    bind.push_back(BindPosition(j));
  }
  return b.Build("Body", {m}, names, bind);
}

// ---------------------------------------------------------------- parasol

// Along +z from the hand: the handle's knob behind the fist, the shaft, the
// folded canopy and the tip at 3.0.
void AddParasol(MeshBuilder& b, const WeightFn& w, const UvFn& canopy, const UvFn& frill, const UvFn& metal,
                std::uint32_t canopyMaterial, std::uint32_t frillMaterial, std::uint32_t metalMaterial) {
  const Vec3 axis{0, 0, 1};
  b.SetMaterial(metalMaterial);
  b.Ellipsoid({0, 0, -0.3f}, {0.045f, 0.045f, 0.045f}, 0, 360, -90, 90, 8, 6, metal, w);
  b.Tube({0, 0, -0.3f}, {0, 0, 0.95f}, 0.022f, 0.02f, 8, 2, metal, w);
  b.SetMaterial(canopyMaterial);
  b.Lathe({0, 0, 0}, axis,
          {{0.9f, 0.0f},
           {0.95f, 0.05f},
           {1.2f, 0.13f},
           {1.55f, 0.17f},
           {1.9f, 0.15f},
           {2.4f, 0.09f},
           {2.9f, 0.025f},
           {2.96f, 0.0f}},
          0, 360, 16, canopy, w);
  b.SetMaterial(frillMaterial);
  b.Lathe({0, 0, 0}, axis, {{1.5f, 0.175f}, {1.58f, 0.19f}, {1.66f, 0.175f}}, 0, 360, 16, frill, w);
  b.SetMaterial(metalMaterial);
  b.Tube({0, 0, 2.9f}, {0, 0, 3.1f}, 0.015f, 0.002f, 8, 1, metal, w);
}

}  // namespace

std::string FigureFile(Figure figure, const std::string& texture) {
  return WriteXFile({SkeletonFrames(FigureBody(figure, texture))}, SkeletonSets(BuildMotions()),
                    kTicksPerSecond);
}

std::string ParasolSkinnedFile(const std::string& texture) {
  MeshBuilder b;
  const WeightFn w = [](const Vec3&) { return Rigid(0); };
  AddParasol(b, w, Tiled(kCanopy), Tiled(kClothTrim), Tiled(kMetal), 0, 0, 0);
  XMaterial m;
  m.emissive = {0.25f, 0.25f, 0.25f, 1};
  m.texture = texture;
  XFrame root;
  root.name = "Root";
  XFrame joint;
  joint.name = "Parasol_Joint";
  root.meshes.push_back(b.Build("Parasol", {m}, {"Parasol_Joint"}, {Vec3{}}));
  root.children.push_back(joint);
  // Set 0 holds it still; set 1 twirls it about its shaft.
  XAnimationSet still{"Still", {{"Parasol_Joint", {0, 4800}, {Mat{}, Mat{}}}}};
  XAnimationSet twirl{
      "Twirl", {{"Parasol_Joint", {0, 1600, 3200, 4800}, {Mat{}, RotationZ(120), RotationZ(240), Mat{}}}}};
  return WriteXFile({root}, {twirl, still}, kTicksPerSecond);
}

std::string ParasolStaticFile() {
  MeshBuilder b;
  const WeightFn w = [](const Vec3&) { return Rigid(0); };
  const UvFn flat = TileUv(0, 0, 1, 1);
  AddParasol(b, w, flat, flat, flat, 0, 1, 2);
  XMaterial canopy, frill, metal;
  canopy.diffuse = Rgb(200, 20, 55);
  canopy.emissive = Rgb(70, 5, 20);
  frill.diffuse = Rgb(255, 255, 255);
  frill.emissive = Rgb(90, 90, 90);
  metal.diffuse = Rgb(255, 200, 80);
  metal.emissive = Rgb(90, 70, 20);
  metal.power = 40;
  metal.specular = {0.8f, 0.8f, 0.6f, 1};
  XFrame root;
  root.name = "Parasol";
  root.meshes.push_back(b.Build("Parasol", {canopy, frill, metal}));
  return WriteXFile({root}, {}, kTicksPerSecond);
}

}  // namespace datatree
