#include "soak_keys.h"

#include <algorithm>
#include <array>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace soak {
namespace {

// Frames from the key that leaves a scene to the first frame of the next
// scene's main step: a fade-out and the exit, load and init steps, or the
// exit, load and init steps alone for the keys that leave at once.
constexpr std::uint32_t kAfterFade = 56;
constexpr std::uint32_t kAfterKey = 5;
// A screen's tile fade-in; the title's menu decides only once it is done.
constexpr std::uint32_t kFadeIn = 52;

enum class Scene { kTitle, kSetting, kBattle, kTest };

class Generator {
 public:
  Generator(std::uint32_t frames, std::uint32_t seed) : frames_(frames), rng_(seed) {}

  std::string Run() {
    Scene s = Intro();
    while (t_ < frames_) {
      switch (s) {
        case Scene::kTitle: s = Title(); break;
        case Scene::kSetting: s = Setting(); break;
        case Scene::kBattle: s = Battle(); break;
        case Scene::kTest: s = Test(); break;
      }
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    std::ostringstream out;
    out << "# " << frames_ << " frames of random play through every scene\n";
    for (const Event& e : events_) {
      if (e.frame <= frames_) out << e.frame << (e.down ? " down " : " up ") << e.key << "\n";
    }
    return out.str();
  }

 private:
  struct Event {
    std::uint32_t frame;
    bool down;
    const char* key;
  };

  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
  template <std::size_t N>
  const char* Pick(const std::array<const char*, N>& keys) {
    return keys[static_cast<std::size_t>(Rand(0, static_cast<int>(N) - 1))];
  }
  void Wait(int n) { t_ += static_cast<std::uint32_t>(std::max(n, 0)); }

  // The key down from `at` for `len` frames, and up for at least a frame
  // before it goes down again, so that every press is a fresh one.
  std::uint32_t Hold(const char* key, std::uint32_t at, int len) {
    const std::size_t slot = Slot(key);
    std::uint32_t& free = free_[slot];
    at = std::max(at, free);
    const std::uint32_t up = at + static_cast<std::uint32_t>(std::max(len, 1));
    events_.push_back({at, true, key});
    events_.push_back({up, false, key});
    free = up + 1;
    return up;
  }
  // A press from now, waited out.
  void Press(const char* key, int len = 1) { t_ = Hold(key, t_, len) + 1; }

  // The key's entry in free_.
  std::size_t Slot(std::string_view key) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == key) return i;
    }
    names_.push_back(key);
    free_.push_back(0);
    return names_.size() - 1;
  }

  // The start: both intro pages passed by Return or by their own timing,
  // or left at once by one of the title's immediate keys.
  Scene Intro() {
    const int r = Rand(0, 9);
    if (r < 2) {
      t_ = static_cast<std::uint32_t>(Rand(5, 100));
      return Immediate();
    }
    if (r < 6) {
      t_ = 30;
      Press("RETURN");
      t_ = 140;
      Press("RETURN");
      t_ = 190;
    } else {
      t_ = 335;
    }
    return Scene::kTitle;
  }

  // G, S or T: the title is left in the next frame.
  Scene Immediate() {
    const int r = Rand(0, 2);
    Press(r == 0 ? "G" : r == 1 ? "S" : "T");
    Wait(kAfterKey);
    return r == 0 ? Scene::kBattle : r == 1 ? Scene::kSetting : Scene::kTest;
  }

  // The title menu, entered at item 0 (as every return shows it). The first
  // visits go to the test scene, the setting screen and, by the menu, a
  // battle, so that a short run plays every scene.
  Scene Title() {
    Wait(kFadeIn + Rand(2, 40));
    const int visit = visits_++;
    if (visit == 0) {
      Press("T");
      Wait(kAfterKey);
      return Scene::kTest;
    }
    if (Chance(0.1)) FieldOfViewKeys("F5", "F6", 6);
    if (Chance(0.1)) FreeCamera();
    for (int n = Chance(0.3) ? Rand(1, 4) : 0; n > 0; --n) {
      // Moves that come back to item 0: the quit item is never decided.
      const bool up = Chance(0.5);
      Press(up ? "UP" : "DOWN");
      Wait(Rand(3, 15));
      Press(up ? "DOWN" : "UP");
      Wait(Rand(3, 15));
    }
    const int r = visit == 1 ? 0 : visit == 2 ? 30 : Rand(0, 99);
    if (r < 30) {
      Press("RETURN");
      Wait(kAfterFade);
      return Scene::kSetting;
    }
    if (r < 45) {
      Press("DOWN");
      Wait(Rand(4, 20));
      Press("DOWN");
      Wait(Rand(4, 20));
      Press("RETURN");
      Wait(kAfterFade);
      return Scene::kBattle;
    }
    if (r < 55) {
      // Item 1 does nothing.
      Press("DOWN");
      Wait(Rand(4, 20));
      Press("RETURN");
      Wait(Rand(10, 40));
      Press("UP");
      return Scene::kTitle;
    }
    return Immediate();
  }

  // The setting screen's three steps, with back-outs, then on to the
  // battle or back to the title.
  Scene Setting() {
    enum { kType, kShot, kLevel } step = kType;
    Wait(Rand(5, 60));
    for (int n = Rand(2, 14); n > 0; --n) {
      Wait(Rand(6, 40));
      const int r = Rand(0, 99);
      if (step == kType) {
        if (r < 50) {
          Press(Chance(0.5) ? "LEFT" : "RIGHT");
        } else if (r < 88) {
          Press("RETURN");
          step = kShot;
        } else if (r < 95) {
          Press("P");
        } else {
          FreeCamera();
        }
      } else if (step == kShot) {
        if (r < 40) {
          Press(Chance(0.5) ? "LEFT" : "RIGHT");
        } else if (r < 75) {
          Press("RETURN");
          step = kLevel;
        } else {
          Press("X");
          step = kType;
        }
      } else {
        if (r < 60) {
          Press(Chance(0.5) ? "UP" : "DOWN");
        } else {
          Press("X");
          step = kShot;
        }
      }
    }
    if (Chance(0.7)) {
      for (; step != kLevel; step = step == kType ? kShot : kLevel) {
        Wait(Rand(6, 30));
        Press("RETURN");
      }
      Wait(Rand(6, 30));
      Press("RETURN");
      Wait(kAfterFade);
      return Scene::kBattle;
    }
    for (; step != kType; step = step == kLevel ? kShot : kType) {
      Wait(Rand(6, 30));
      Press("X");
    }
    Wait(Rand(6, 30));
    Press("X");
    Wait(kAfterFade);
    return Scene::kTitle;
  }

  // The test scene, left for a battle by G.
  Scene Test() {
    Wait(Rand(10, 200));
    Press("G", Rand(1, 3));
    Wait(kAfterKey);
    return Scene::kBattle;
  }

  // A battle: the conversation read line by line or skipped, the start
  // banner, the fight, and Escape or a defeat and the continue prompt.
  Scene Battle() {
    // The first battle's conversation opens after 30 battle frames.
    Wait(Rand(40, 70));
    if (Chance(0.6)) {
      for (int n = Rand(1, 12); n > 0; --n) {
        Press("RETURN");
        Wait(Rand(15, 45));
      }
    }
    Press("SPACE");
    Wait(Rand(100, 220));
    Fight(t_ + static_cast<std::uint32_t>(Rand(200, 2500)));
    Wait(Rand(5, 30));
    if (Chance(0.45)) {
      Press("ESCAPE");
      Wait(kAfterFade);
      return Scene::kTitle;
    }
    return Continue();
  }

  // The hit-point key takes the opponent below zero; the prompt's choice
  // toggles with Up and Down and Return decides: the battle again or the
  // title. Escape afterwards leaves whatever battle is running for the
  // title (and does nothing there).
  Scene Continue() {
    for (int n = 0; n < 12; ++n) {
      Press("I");
      Wait(Rand(2, 8));
    }
    Wait(Rand(40, 100));
    for (int n = Rand(0, 3); n > 0; --n) {
      Press(Chance(0.5) ? "UP" : "DOWN");
      retry_ = !retry_;
      Wait(Rand(8, 20));
    }
    Press("RETURN");
    Wait(160);
    if (retry_) return Scene::kBattle;
    Press("ESCAPE");
    Wait(kAfterFade);
    return Scene::kTitle;
  }

  void Fight(std::uint32_t until) {
    static const std::array<const char*, 4> kDirections = {"UP", "DOWN", "LEFT", "RIGHT"};
    static const std::array<const char*, 12> kShots = {"X", "V", "C", "D", "R", "5", "6", "7", "8", "M", "Y", "BACK"};
    static const std::array<const char*, 3> kHeld = {"B", "N", "F"};
    static const std::array<const char*, 10> kDebug = {"U", "O", "K", "L", "P", "F1", "F2", "F3", "F4", "F5"};
    while (t_ < until) {
      const int r = Rand(0, 99);
      if (r < 40) {
        // A move: one or two directions, with dash or shots held along.
        const int len = Rand(5, 120);
        const char* a = Pick(kDirections);
        Hold(a, t_, len);
        if (Chance(0.4)) {
          const char* b = Pick(kDirections);
          if (b != a) Hold(b, t_ + static_cast<std::uint32_t>(Rand(0, 10)), len / 2);
        }
        if (Chance(0.3)) Hold("LSHIFT", t_, Rand(5, len));
        if (Chance(0.5)) Hold("Z", t_, Rand(5, len));
        Wait(len / 2);
      } else if (r < 55) {
        // Melee, up to a three-step combination.
        for (int n = Rand(1, 3); n > 0; --n) {
          Press("A", Rand(1, 3));
          Wait(Rand(5, 25));
        }
      } else if (r < 75) {
        Press(Pick(kShots), Rand(1, 4));
      } else if (r < 85) {
        Press(Pick(kHeld), Rand(5, 90));
      } else if (r < 90) {
        Press(Pick(kDebug), Rand(1, 3));
      } else if (r < 93) {
        FieldOfViewKeys("0", "9", 10);
      } else if (r < 95) {
        static const std::array<const char*, 3> kPlus = {"F6", "F8", "F10"};
        static const std::array<const char*, 3> kMinus = {"F7", "F9", "F11"};
        const int i = Rand(0, 2);
        FieldOfViewKeys(kPlus[static_cast<std::size_t>(i)], kMinus[static_cast<std::size_t>(i)], 40);
      } else if (r < 97) {
        FreeCamera();
      }
      Wait(Rand(0, 30));
    }
  }

  // A held key that changes a camera value each frame, then its opposite
  // as long, so that the value comes back.
  void FieldOfViewKeys(const char* more, const char* less, int most) {
    const int len = Rand(1, most);
    Press(more, len);
    Wait(Rand(0, 20));
    Press(less, len);
  }

  // The debug free camera on, moved about, and off again.
  void FreeCamera() {
    static const std::array<const char*, 6> kMoves = {"1", "2", "3", "Q", "W", "E"};
    Press("RSHIFT");
    for (int n = Rand(0, 4); n > 0; --n) {
      Press(Pick(kMoves), Rand(1, 40));
      Wait(Rand(0, 10));
    }
    Press("RSHIFT");
  }

  const std::uint32_t frames_;
  std::mt19937 rng_;
  std::uint32_t t_ = 0;
  bool retry_ = true;  // the prompt's choice 0, as the game starts with it
  int visits_ = 0;     // of the title menu
  std::vector<Event> events_;
  std::vector<std::string_view> names_;
  std::vector<std::uint32_t> free_;  // by key: the first frame it may go down again
};

}  // namespace

std::string MakeKeyScript(std::uint32_t frames, std::uint32_t seed) { return Generator(frames, seed).Run(); }

}  // namespace soak
