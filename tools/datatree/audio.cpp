#include "audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "support/ogg_encode.h"

namespace datatree {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 44100;

// A deterministic noise source in [-1, 1).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed) {}
  float Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return static_cast<float>(s_ >> 8) / 8388608.0f - 1.0f;
  }

 private:
  std::uint32_t s_;
};

// A phase that runs at a changing frequency.
class Phase {
 public:
  double Step(double hz, int rate) {
    const double p = p_;
    p_ += hz / rate;
    p_ -= std::floor(p_);
    return p;
  }

 private:
  double p_ = 0;
};

float Sine(double p) { return static_cast<float>(std::sin(kTwoPi * p)); }
float Saw(double p) { return static_cast<float>(2 * p - 1); }
float Square(double p) { return p < 0.5 ? 1.0f : -1.0f; }
float Triangle(double p) { return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p); }

// One-pole filters.
class LowPass {
 public:
  float Run(float x, double hz, int rate) {
    const float a = static_cast<float>(1 - std::exp(-kTwoPi * hz / rate));
    y_ += a * (x - y_);
    return y_;
  }

 private:
  float y_ = 0;
};

class HighPass {
 public:
  float Run(float x, double hz, int rate) { return x - low_.Run(x, hz, rate); }

 private:
  LowPass low_;
};

float Decay(double t, double rate) { return static_cast<float>(std::exp(-t * rate)); }
float Attack(double t, double seconds) { return static_cast<float>(std::min(1.0, t / seconds)); }

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// ---------------------------------------------------------------- effects

std::vector<float> Render(double seconds, const std::function<float(double)>& f) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kEffectRate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = f(static_cast<double>(i) / kEffectRate);
  return out;
}

// Noise shaped by an envelope and a low-pass whose cutoff falls: a blast.
std::vector<float> Blast(double seconds, double fromHz, double toHz, double decay, std::uint32_t seed,
                         double rumbleHz) {
  Noise n(seed);
  LowPass lp, lp2;
  Phase rumble;
  return Render(seconds, [=](double t) mutable {
    const double cutoff = toHz + (fromHz - toHz) * std::exp(-t * 6);
    float v = lp2.Run(lp.Run(n.Next(), cutoff, kEffectRate), cutoff, kEffectRate) * 2.5f;
    v += 0.7f * Sine(rumble.Step(rumbleHz * (1 + 0.6 * std::exp(-t * 10)), kEffectRate)) *
         Decay(t, decay * 1.5);
    return v * Decay(t, decay) * Attack(t, 0.004);
  });
}

std::vector<float> Effect(int slot) {
  switch (slot) {
    case 0: {  // decide: a rising pair of bright notes
      Phase p;
      return Render(0.28, [=](double t) mutable {
        const double hz = t < 0.07 ? 1046.5 : 1568.0;
        const double local = t < 0.07 ? t : t - 0.07;
        const double ph = p.Step(hz, kEffectRate);
        return (Sine(ph) + 0.3f * Sine(2 * ph)) * Decay(local, 14) * Attack(local, 0.003);
      });
    }
    case 1: {  // cancel: a falling pair, softer
      Phase p;
      return Render(0.3, [=](double t) mutable {
        const double hz = t < 0.09 ? 784.0 : 523.3;
        const double local = t < 0.09 ? t : t - 0.09;
        return Triangle(p.Step(hz, kEffectRate)) * Decay(local, 12) * Attack(local, 0.004);
      });
    }
    case 2: {  // a bell
      Phase a, b, c;
      return Render(1.2, [=](double t) mutable {
        return (Sine(a.Step(660, kEffectRate)) + 0.5f * Sine(b.Step(660 * 2.76, kEffectRate)) * Decay(t, 3) +
                0.25f * Sine(c.Step(660 * 5.4, kEffectRate)) * Decay(t, 6)) *
               Decay(t, 2.5) * Attack(t, 0.002);
      });
    }
    case 3: {  // shot 1: a square pew
      Phase p;
      LowPass lp;
      return Render(0.1, [=](double t) mutable {
        return lp.Run(Square(p.Step(1400 - 8000 * t, kEffectRate)), 4000, kEffectRate) * Decay(t, 25);
      });
    }
    case 4: {  // shot 2: a long sine sweep with a click
      Phase p;
      Noise n(4);
      return Render(0.14, [=](double t) mutable {
        return Sine(p.Step(2000 * std::exp(-t * 14) + 300, kEffectRate)) * Decay(t, 18) +
               n.Next() * Decay(t, 300);
      });
    }
    case 5: {  // shot 3: a hiss
      Noise n(5);
      HighPass hp;
      LowPass lp;
      return Render(0.12, [=](double t) mutable {
        return lp.Run(hp.Run(n.Next(), 1500, kEffectRate), 6000, kEffectRate) * 1.5f * Decay(t, 30);
      });
    }
    case 6: {  // shot 4: the usual zap, quiet since it repeats so often
      Phase p;
      Noise n(6);
      LowPass lp;
      return Render(0.1, [=](double t) mutable {
        const float v = Saw(p.Step(2200 * std::exp(-t * 16) + 400, kEffectRate)) + 0.3f * n.Next();
        return 0.6f * lp.Run(v, 5000, kEffectRate) * Decay(t, 30) * Attack(t, 0.002);
      });
    }
    case 7: {  // shot 5: two blips
      Phase p;
      return Render(0.16, [=](double t) mutable {
        const double local = t < 0.07 ? t : t - 0.08;
        return local < 0 ? 0.0f
                         : Square(p.Step(t < 0.07 ? 1200 : 1600, kEffectRate)) * 0.6f * Decay(local, 40);
      });
    }
    case 8: {  // shot 6: a low thump
      Phase p;
      return Render(0.25, [=](double t) mutable {
        return Sine(p.Step(80 + 140 * std::exp(-t * 20), kEffectRate)) * Decay(t, 12) * Attack(t, 0.002);
      });
    }
    case 9: {  // shot 7: a soft puff
      Phase p;
      Noise n(9);
      LowPass lp;
      return Render(0.12, [=](double t) mutable {
        const float v =
            0.6f * Sine(p.Step(900 - 1500 * t, kEffectRate)) + lp.Run(n.Next(), 2500, kEffectRate);
        return v * Decay(t, 28) * Attack(t, 0.003);
      });
    }
    case 10: {  // hit 1: a tick
      Noise n(10);
      HighPass hp;
      return Render(0.05,
                    [=](double t) mutable { return hp.Run(n.Next(), 2000, kEffectRate) * Decay(t, 80); });
    }
    case 11: {  // hit 2: a crunch with a thump under it
      Noise n(11);
      LowPass lp;
      Phase p;
      return Render(0.16, [=](double t) mutable {
        return (lp.Run(n.Next(), 3500, kEffectRate) * 1.6f +
                0.8f * Sine(p.Step(180 - 400 * t, kEffectRate))) *
               Decay(t, 25) * Attack(t, 0.001);
      });
    }
    case 12: {  // hit 3: a metallic clang
      Phase a, b, c;
      return Render(0.45, [=](double t) mutable {
        return (Sine(a.Step(800, kEffectRate)) + 0.7f * Sine(b.Step(1213, kEffectRate)) +
                0.5f * Sine(c.Step(1631, kEffectRate))) *
               0.5f * Decay(t, 9) * Attack(t, 0.001);
      });
    }
    case 13:
      return Blast(0.5, 5000, 300, 7, 13, 70);  // bomb 1
    case 14:
      return Blast(0.7, 6000, 250, 5, 14, 60);  // bomb 2
    case 15: {                                  // bomb 3: a blast with a sizzle
      std::vector<float> v = Blast(0.8, 7000, 300, 4.5, 15, 55);
      Noise n(151);
      HighPass hp;
      for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kEffectRate;
        v[i] += 0.4f * hp.Run(n.Next(), 4000, kEffectRate) * Decay(t, 5) * (0.5f + 0.5f * Sine(t * 37));
      }
      return v;
    }
    case 16:
      return Blast(1.6, 8000, 150, 2.2, 16, 45);  // bomb 4: the defeat
    case 17: {                                    // damage: a punchy thud
      Phase p;
      Noise n(17);
      LowPass lp;
      return Render(0.28, [=](double t) mutable {
        return (Sine(p.Step(50 + 90 * std::exp(-t * 25), kEffectRate)) +
                0.8f * lp.Run(n.Next(), 1800, kEffectRate) * Decay(t, 30)) *
               Decay(t, 10) * Attack(t, 0.001);
      });
    }
    case 18: {  // warning: three alarm beeps
      Phase p;
      LowPass lp;
      return Render(1.0, [=](double t) mutable {
        const double beat = std::fmod(t, 0.33);
        const double hz = beat < 0.12 ? 880 : 660;
        const float gate = beat < 0.25 ? 1.0f : 0.0f;
        return 0.6f * lp.Run(Square(p.Step(hz, kEffectRate)), 3000, kEffectRate) * gate;
      });
    }
    default: {  // wing: a rising whoosh with a shimmer
      Noise n(19);
      LowPass lp1, lp2;
      Phase a, b;
      return Render(0.7, [=](double t) mutable {
        const double cutoff = 300 + 3000 * t / 0.7;
        const float whoosh =
            (lp1.Run(n.Next(), cutoff, kEffectRate) - lp2.Run(n.Next(), cutoff / 3, kEffectRate));
        const float shimmer =
            0.25f * (Sine(a.Step(1800 + 900 * t, kEffectRate)) + Sine(b.Step(2400 + 1200 * t, kEffectRate)));
        return (2.5f * whoosh + shimmer) * static_cast<float>(std::sin(3.14159 * t / 0.7));
      });
    }
  }
}

void Put16(std::string* out, std::uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string Wave(const std::vector<float>& samples, float peak) {
  float top = 1e-6f;
  for (float s : samples) top = std::max(top, std::fabs(s));
  const float k = peak / top;
  std::string data;
  for (float s : samples) {
    Put16(&data, static_cast<std::uint16_t>(
                     static_cast<std::int16_t>(std::lround(std::clamp(s * k, -1.0f, 1.0f) * 32767))));
  }
  std::string out = "RIFF";
  Put32(&out, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size()));
  out += "WAVEfmt ";
  Put32(&out, 16);
  Put16(&out, 1);  // PCM
  Put16(&out, 1);  // mono: the game plays its effects with 3-D control
  Put32(&out, kEffectRate);
  Put32(&out, kEffectRate * 2);
  Put16(&out, 2);
  Put16(&out, 16);
  out += "data";
  Put32(&out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

// ---------------------------------------------------------------- music

// A stereo loop: everything written past the end wraps to the start, so
// that tails ring on into the next pass of the loop.
class Loop {
 public:
  explicit Loop(double seconds)
      : frames_(static_cast<std::size_t>(std::lround(seconds * kMusicRate))), l_(frames_), r_(frames_) {}

  // Plays f(t) (t in seconds from the note's start) for `seconds` from
  // `at`, panned from -1 (left) to 1 (right).
  void Note(double at, double seconds, float pan, const std::function<float(double)>& f) {
    const auto start = static_cast<std::size_t>(std::lround(at * kMusicRate));
    const auto n = static_cast<std::size_t>(seconds * kMusicRate);
    const float gl = std::sqrt(0.5f * (1 - pan)), gr = std::sqrt(0.5f * (1 + pan));
    for (std::size_t i = 0; i < n; ++i) {
      const float v = f(static_cast<double>(i) / kMusicRate);
      const std::size_t k = (start + i) % frames_;
      l_[k] += v * gl;
      r_[k] += v * gr;
    }
  }

  std::string Ogg() {
    float top = 1e-6f;
    for (std::size_t i = 0; i < frames_; ++i) top = std::max({top, std::fabs(l_[i]), std::fabs(r_[i])});
    const float k = 0.85f / top;
    std::string out;
    AppendOggVorbis(&out, 2, kMusicRate, static_cast<long>(frames_), 0.2f, 1, [&](long frame, int channel) {
      return (channel == 0 ? l_ : r_)[static_cast<std::size_t>(frame)] * k;
    });
    return out;
  }

 private:
  std::size_t frames_;
  std::vector<float> l_, r_;
};

// Instruments: each returns a note function for Loop::Note.
std::function<float(double)> Kick(float vel) {
  auto p = std::make_shared<Phase>();
  return
      [=](double t) { return vel * Sine(p->Step(40 + 110 * std::exp(-t * 35), kMusicRate)) * Decay(t, 9); };
}

std::function<float(double)> Snare(float vel, std::uint32_t seed) {
  auto n = std::make_shared<Noise>(seed);
  auto hp = std::make_shared<HighPass>();
  auto p = std::make_shared<Phase>();
  return [=](double t) {
    return vel * (0.7f * hp->Run(n->Next(), 900, kMusicRate) * Decay(t, 18) +
                  0.5f * Sine(p->Step(190, kMusicRate)) * Decay(t, 30));
  };
}

std::function<float(double)> Hat(float vel, std::uint32_t seed, double decay) {
  auto n = std::make_shared<Noise>(seed);
  auto hp = std::make_shared<HighPass>();
  return [=](double t) { return vel * hp->Run(n->Next(), 7000, kMusicRate) * Decay(t, decay); };
}

std::function<float(double)> Bass(int note, float vel, double length) {
  auto p = std::make_shared<Phase>();
  auto lp = std::make_shared<LowPass>();
  const double hz = Midi(note);
  return [=](double t) {
    const float gate = t < length ? 1.0f : Decay(t - length, 30);
    const float v = lp->Run(Saw(p->Step(hz, kMusicRate)), 300 + 1500 * std::exp(-t * 12), kMusicRate);
    return vel * v * gate * Attack(t, 0.004);
  };
}

std::function<float(double)> Pluck(int note, float vel, double decay, bool square) {
  auto p = std::make_shared<Phase>();
  auto lp = std::make_shared<LowPass>();
  const double hz = Midi(note);
  return [=](double t) {
    const double ph = p->Step(hz * (1 + 0.003 * std::sin(kTwoPi * 5 * t)), kMusicRate);
    const float v = square ? Square(ph) : Saw(ph);
    return vel * lp->Run(v, 1200 + 5000 * std::exp(-t * 10), kMusicRate) * Decay(t, decay) * Attack(t, 0.003);
  };
}

std::function<float(double)> Pad(int note, float vel, double length) {
  auto a = std::make_shared<Phase>(), b = std::make_shared<Phase>(), c = std::make_shared<Phase>();
  auto lp = std::make_shared<LowPass>();
  const double hz = Midi(note);
  return [=](double t) {
    const float v = Saw(a->Step(hz * 0.996, kMusicRate)) + Saw(b->Step(hz * 1.004, kMusicRate)) +
                    0.5f * Sine(c->Step(hz * 0.5, kMusicRate));
    const float env = t < length ? Attack(t, 0.8) : Decay(t - length, 2.5);
    return vel * 0.4f * lp->Run(v, 900, kMusicRate) * env;
  };
}

std::function<float(double)> Bell(int note, float vel) {
  auto a = std::make_shared<Phase>(), b = std::make_shared<Phase>(), c = std::make_shared<Phase>();
  const double hz = Midi(note);
  return [=](double t) {
    return vel *
           (Sine(a->Step(hz, kMusicRate)) + 0.4f * Sine(b->Step(hz * 2.0, kMusicRate)) * Decay(t, 3) +
            0.2f * Sine(c->Step(hz * 3.01, kMusicRate)) * Decay(t, 6)) *
           Decay(t, 1.4) * Attack(t, 0.002);
  };
}

std::function<float(double)> Keys(int note, float vel) {
  auto a = std::make_shared<Phase>(), b = std::make_shared<Phase>(), c = std::make_shared<Phase>();
  const double hz = Midi(note);
  return [=](double t) {
    return vel *
           (Sine(a->Step(hz, kMusicRate)) + 0.3f * Sine(b->Step(hz * 2, kMusicRate)) +
            0.15f * Sine(c->Step(hz * 14, kMusicRate)) * Decay(t, 40)) *
           Decay(t, 3.5) * Attack(t, 0.002);
  };
}

std::function<float(double)> WalkingBass(int note, float vel) {
  auto a = std::make_shared<Phase>(), b = std::make_shared<Phase>();
  const double hz = Midi(note);
  return [=](double t) {
    return vel * (Sine(a->Step(hz, kMusicRate)) + 0.4f * Triangle(b->Step(hz * 2, kMusicRate))) *
           Decay(t, 4) * Attack(t, 0.006);
  };
}

std::string BattleTune() {
  const double beat = 60.0 / 160;
  Loop loop(32 * beat);
  // Two bars each: A minor, F, G, E.
  const int roots[4] = {45, 41, 43, 40};
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}};
  for (int b = 0; b < 32; ++b) {
    const double at = b * beat;
    loop.Note(at, 0.4, 0, Kick(0.9f));
    if (b % 4 == 2) loop.Note(at + beat * 0.75, 0.4, 0, Kick(0.6f));
    if (b % 2 == 1) loop.Note(at, 0.3, 0.1f, Snare(0.6f, static_cast<std::uint32_t>(b)));
    for (int h = 0; h < 2; ++h) {
      loop.Note(at + h * beat / 2, 0.1, 0.4f,
                Hat(h ? 0.18f : 0.28f, static_cast<std::uint32_t>(b * 2 + h), 60));
    }
  }
  const int bass[8] = {0, 0, 12, 0, 0, 12, 0, 7};
  for (int e = 0; e < 64; ++e) {
    const int c = (e / 16) % 4;
    loop.Note(e * beat / 2, beat / 2, -0.05f, Bass(roots[c] + bass[e % 8], 0.5f, beat * 0.4));
  }
  // A sixteenth-note arpeggio over the chords, up two octaves and back.
  const int order[8] = {0, 1, 2, 3, 4, 5, 4, 2};
  for (int s = 0; s < 128; ++s) {
    const int c = (s / 32) % 4;
    const int step = order[s % 8];
    const int note = chords[c][step % 3] + 12 * (step / 3);
    loop.Note(s * beat / 4, 0.25, 0.45f, Pluck(note, 0.16f, 14, false));
  }
  // The lead in the second half.
  const int melody[16] = {76, 74, 72, 71, 72, 69, 0, 69, 77, 76, 74, 72, 71, 68, 71, 0};
  for (int i = 0; i < 16; ++i) {
    if (melody[i] == 0) continue;
    loop.Note(16 * beat + i * beat, beat * 1.2, -0.35f, Pluck(melody[i], 0.22f, 4, true));
  }
  return loop.Ogg();
}

std::string TitleTune() {
  const double beat = 60.0 / 80;
  Loop loop(32 * beat);
  // Two bars each: D minor, B flat, F, C.
  const int chords[4][3] = {{50, 53, 57}, {46, 50, 53}, {53, 57, 60}, {48, 52, 55}};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 3; ++k) {
      loop.Note(c * 8 * beat, 8 * beat + 3,
                k == 0   ? -0.5f
                : k == 1 ? 0.0f
                         : 0.5f,
                Pad(chords[c][k], 0.3f, 8 * beat - 0.5));
    }
    loop.Note(c * 8 * beat, 8 * beat + 2, 0, Pad(chords[c][0] - 12, 0.25f, 8 * beat - 0.5));
  }
  const int melody[16] = {74, 77, 81, 79, 77, 76, 74, 72, 74, 76, 77, 81, 79, 77, 76, 0};
  const double lengths[16] = {2, 1, 1, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 2, 2};
  double at = 0;
  for (int i = 0; i < 16; ++i) {
    if (melody[i]) loop.Note(at, 4.0, 0.25f, Bell(melody[i], 0.3f));
    at += lengths[i] * beat;
  }
  // A soft shaker to keep time.
  for (int e = 0; e < 64; ++e)
    loop.Note(e * beat / 2, 0.1, -0.3f, Hat(e % 2 ? 0.03f : 0.05f, static_cast<std::uint32_t>(e), 45));
  return loop.Ogg();
}

std::string SettingTune() {
  const double beat = 60.0 / 132;
  const double swing = beat * 2 / 3;  // the swung second eighth
  Loop loop(32 * beat);
  // One bar each: Gm7, C7, Fmaj7, Dm7, Gm7, C7, Fmaj7, C7.
  const int chords[8][4] = {{55, 58, 62, 65}, {48, 52, 55, 58}, {53, 57, 60, 64}, {50, 53, 57, 60},
                            {55, 58, 62, 65}, {48, 52, 55, 58}, {53, 57, 60, 64}, {48, 52, 55, 58}};
  const int walk[8][4] = {{43, 46, 50, 49}, {48, 52, 55, 54}, {53, 52, 50, 48}, {50, 53, 57, 54},
                          {43, 45, 46, 47}, {48, 50, 52, 54}, {53, 57, 55, 52}, {48, 47, 46, 44}};
  for (int bar = 0; bar < 8; ++bar) {
    for (int q = 0; q < 4; ++q) {
      const double at = (bar * 4 + q) * beat;
      loop.Note(at, 0.6, -0.1f, WalkingBass(walk[bar][q], 0.5f));
      loop.Note(at, 0.5, 0.5f, Hat(0.12f, static_cast<std::uint32_t>(bar * 4 + q), 9));  // ride
      if (q % 2 == 1) {
        loop.Note(at + swing, 0.3, 0.5f, Hat(0.07f, static_cast<std::uint32_t>(100 + bar * 4 + q), 12));
        loop.Note(at, 0.3, 0.15f, Snare(0.12f, static_cast<std::uint32_t>(200 + bar * 4 + q)));
      }
    }
    // Comping: the chord on the and of 2 and on 4.
    for (double at : {(bar * 4 + 1) * beat + swing, (bar * 4 + 3) * beat}) {
      for (int k = 0; k < 4; ++k) loop.Note(at, 1.2, -0.4f + 0.25f * k, Keys(chords[bar][k], 0.09f));
    }
  }
  // A vibraphone line over the first four bars.
  const int melody[8] = {74, 72, 70, 69, 72, 70, 69, 67};
  for (int i = 0; i < 8; ++i)
    loop.Note(i * 2 * beat + (i % 2 ? swing : 0), 2.5, 0.3f, Bell(melody[i], 0.14f));
  return loop.Ogg();
}

}  // namespace

std::string EffectWave(int slot) {
  // The repeated and the background sounds sit lower than the rest.
  const float peak = slot == 6 || slot == 9 ? 0.55f : slot == 16 ? 0.95f : 0.8f;
  return Wave(Effect(slot), peak);
}

std::string TuneOgg(Tune tune) {
  switch (tune) {
    case Tune::kBattle:
      return BattleTune();
    case Tune::kTitle:
      return TitleTune();
    default:
      return SettingTune();
  }
}

}  // namespace datatree
