#include "tree.h"

#include <cstdio>

#include "audio.h"
#include "figures.h"
#include "props.h"
#include "scripts.h"
#include "textures.h"

namespace datatree {
namespace {

using namespace palette;

std::function<std::string()> Png(std::function<Canvas()> draw) {
  return [draw] { return draw().Png(); };
}

// BMP files carry no alpha: their light is laid over black, which adds
// nothing when the game draws them additively.
std::function<std::string()> Bmp(std::function<Canvas()> draw) {
  return [draw] { return draw().Bmp(); };
}

std::vector<TreeFile> Build() {
  std::vector<TreeFile> t;
  auto add = [&](std::string path, std::function<std::string()> make) {
    t.push_back({std::move(path), std::move(make), {}});
  };
  auto copy = [&](std::string path, std::string from) {
    t.push_back({std::move(path), nullptr, std::move(from)});
  };

  // The start directory: the skinned models with their textures, the effect
  // and the vertex shaders, all opened by bare name.
  add("Chara3.x", [] { return FigureFile(Figure::kCrimson, "Chara3.png"); });
  add("Chara2.x", [] { return FigureFile(Figure::kSilver, "Chara2.png"); });
  add("Enemy.x", [] { return FigureFile(Figure::kEnemy, "Enemy.png"); });
  add("Parasol.x", [] { return ParasolSkinnedFile("Parasol.png"); });
  add("Chara3.png", Png([] { return ModelSkin(0); }));
  add("Chara2.png", Png([] { return ModelSkin(1); }));
  add("Enemy.png", Png([] { return ModelSkin(2); }));
  add("Parasol.png", Png([] { return ModelSkin(3); }));
  copy("Skinned.fx", "tools/shaders/Skinned.fx");
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "skinmesh" + std::to_string(i) + ".vsh";
    copy(name, "tools/shaders/" + name);
  }

  // Sound effects, slots 0 to 19, and the three tunes.
  const char* effects[20] = {"Decide.wav", "Cancel.wav", "oto036.wav",  "Shot1.wav",   "Shot2.wav",
                             "Shot3.wav",  "Shot4.wav",  "Shot5.wav",   "Shot6.wav",   "Shot7.wav",
                             "Hit1.wav",   "Hit2.wav",   "Hit3.wav",    "Bomb1.wav",   "Bomb2.wav",
                             "Bomb3.wav",  "Bomb4.wav",  "Damage1.wav", "Warning.wav", "Wing.wav"};
  for (int i = 0; i < 20; ++i) add(std::string("system/SE/") + effects[i], [i] { return EffectWave(i); });
  add("system/BGM/insane_banquet.ogg", [] { return TuneOgg(Tune::kBattle); });
  add("system/BGM/se-048.ogg", [] { return TuneOgg(Tune::kTitle); });
  add("system/BGM/jazzy.ogg", [] { return TuneOgg(Tune::kSetting); });

  // The system table: fades, menu atlas, conversation window, continue
  // prompt and cursor.
  const std::string win = "system/img/ollwindow/";
  add(win + "ollwindow_001.png", Png([] { return Solid(1, 1, kBlack); }));
  add(win + "ollwindow_002.png", Png([] { return FadeTile(); }));
  add(win + "ollwindow_003.png", Png([] { return MenuAtlas(); }));
  add(win + "ollwindow_004.png", Png([] { return TextPanel(); }));
  add(win + "ollwindow_005.png", Png([] { return WindowFrame(256, 256, "MESSAGE"); }));
  add(win + "ok.png", Png([] { return Label(128, 32, "OK", kWhite, 3); }));
  add(win + "Start.png", Png([] { return Label(256, 64, "START", kGold, 6); }));
  add(win + "End_Select.png", Png([] { return ContinueChoices(); }));
  add(win + "ollwindow_006.png", Png([] { return CursorBar(); }));

  // Portraits and type cards.
  add("system/img/Chara/Chara_01.bmp", Bmp([] { return Portrait(0, 512); }));
  add("system/img/Chara/Chara_11.bmp", Bmp([] { return Portrait(1, 512); }));
  add("system/img/Chara/Chara_10.bmp", Bmp([] { return Card(1, 256); }));

  // The title.
  const std::string title = "system/img/Title/";
  add(title + "title_0003.bmp", Bmp([] { return Logo(512, 256, true); }));
  add(title + "Title_001.png", Png([] { return Logo(256, 64, false); }));
  add(title + "Title_002.png", Png([] { return Label(256, 64, "PRESS Z", kWhite, 5); }));
  add(title + "Title_010.png", Png([] { return Label(256, 64, "MAIN MENU", kGold, 4); }));
  add(title + "Title_011.bmp", Bmp([] { return Flash(128, kCrimson, 8); }));
  add(title + "Title_012.bmp", Bmp([] { return Rune(256, kCrimson, false); }));
  add(title + "sky.png", Png([] { return Sky(256, Rgb(40, 10, 60, 0.55f), Rgb(255, 170, 200), 61); }));
  add(title + "skyline.png", Png([] { return Skyline(512, 64); }));
  add(title + "sea.png", Png([] { return Sea(256); }));
  add(title + "cloud1.png", Png([] { return Streak(128, 32, kWhite); }));
  add(title + "hikari.png", Png([] { return Flash(256, kGold, 12); }));

  // The setting screen.
  const std::string setting = "system/img/Setting/";
  add(setting + "Setting_01.png", Png([] { return WindowFrame(512, 512, "SETTING"); }));
  add(setting + "Setting_00.png", Png([] {
        return Caption(512, 32, "SELECT YOUR FIGHTER  *  SELECT YOUR FIGHTER  *", Rgb(150, 10, 50), kWhite);
      }));
  add(setting + "Setting_02.png", Png([] { return HexField(256, kCrimson); }));
  add(setting + "Setting_03.png", Png([] { return CardFace(256, 256, "SHOT MODE A", "STEADY", kCyan); }));
  add(setting + "Setting_04.png", Png([] { return CardFace(256, 256, "SHOT MODE B", "SWIFT", kGold); }));
  add(setting + "explantion.png",
      Png([] { return Caption(512, 128, "CHOOSE TYPE, SHOT AND LEVEL", Rgb(20, 0, 30, 0.8f), kWhite); }));
  add(setting + "explantion2.png", Png([] {
        return Caption(512, 128, "LEFT/RIGHT: CHOOSE   Z: DECIDE   X: BACK", Rgb(20, 0, 30, 0.8f), kGold);
      }));
  add(setting + "Level.png", Png([] { return LevelPanel(); }));

  // The battle's shots, lasers and backdrops.
  const std::string img = "system/img/";
  add(img + "Magic_01.png", Png([] { return Rune(256, kCrimson, false); }));
  add(img + "Shot_09.png", Png([] { return Star(64, 4, kCyan); }));
  add(img + "Bullet/01_0665.png", Png([] { return Orb(32, kRed); }));
  add(img + "Bullet/01_0662.png", Png([] { return Orb(32, kBlue); }));
  add(img + "Bullet/01_0663.png", Png([] { return Orb(32, kGreen); }));
  add(img + "Bullet/01_0664.png", Png([] { return Orb(32, kGold); }));
  add(img + "Laser_00.png", Png([] { return Beam(32, 128, kCyan); }));
  add(img + "Laser_01.png", Png([] { return Beam(32, 128, kRed); }));
  add(img + "Laser_02.png", Png([] { return Beam(32, 128, kGreen); }));
  add(img + "Laser_03.png", Png([] { return Beam(32, 128, kBlue); }));
  add(img + "Laser_04.png", Png([] { return Beam(32, 128, kViolet); }));
  add(img + "Ling_01.png", Png([] { return RingSprite(128, kCrimson, 0.25f); }));
  add(img + "Magic_square.png", Png([] { return Rune(256, kViolet, true); }));
  add(img + "Bullet/00_0242.png", Png([] { return Orb(32, kPink); }));
  add(img + "Bullet/00_0241.png", Png([] { return Orb(32, kCyan); }));
  add(img + "Shot_07.png", Png([] { return Star(64, 6, kGold); }));
  add(img + "Bullet/06_0198.bmp", Bmp([] { return Beam(32, 128, kOrange); }));
  add(img + "Shot_04.png", Png([] { return Orb(64, kGreen); }));
  add(img + "07_0198.bmp", Bmp([] { return Beam(32, 128, kCyan); }));
  add(img + "Bullet/10_0349.png", Png([] { return Orb(32, kBlue); }));
  add(img + "Bullet/10_0350.png", Png([] { return Orb(32, kViolet); }));
  add(img + "Bullet/10_0344.png", Png([] { return Flash(64, kGold, 6); }));
  add(img + "Bullet/10_0345.png", Png([] { return Star(32, 4, kPink); }));
  add(img + "Bullet/10_0346.png", Png([] { return Orb(32, kOrange); }));
  add(img + "Bullet/10_0347.png", Png([] { return Shard(32, kCyan); }));
  add(img + "Bullet/10_0348.png", Png([] { return Beam(32, 64, kCrimson); }));
  add(img + "Bullet/08_0200.png", Png([] { return Star(32, 5, kRed); }));
  add(img + "beam2.bmp", Bmp([] { return Beam(64, 128, kViolet); }));
  add(img + "Shot_05.png", Png([] { return Orb(64, kCrimson); }));
  add(img + "effect_0017.bmp", Bmp([] { return Flash(128, kOrange, 6); }));
  add(img + "Shot_06.png", Png([] { return Orb(64, kBlue); }));
  add(img + "effect_0024.bmp", Bmp([] { return RingSprite(128, kCyan, 0.3f); }));
  add(img + "Shot_08.png", Png([] { return Star(64, 8, kWhite); }));
  add(img + "PrgEft01.png", Png([] { return Spark(64, kGold); }));
  add(img + "Bullet/00_0232.png", Png([] { return Beam(32, 64, kGold); }));
  add(img + "cloud.png", Png([] { return Clouds(256, 37); }));
  add(img + "Bullet/03_0020.png", Png([] { return Orb(32, kRed); }));
  add(img + "Bullet/03_0021.png", Png([] { return Orb(32, kOrange); }));
  add(img + "Bullet/03_0022.png", Png([] { return Spark(32, kGold); }));
  add(img + "Bullet/03_0023.png", Png([] { return Orb(32, kGreen); }));
  add(img + "Bullet/03_0024.png", Png([] { return Orb(32, kCyan); }));
  add(img + "Bullet/03_0025.png", Png([] { return Orb(32, kBlue); }));
  add(img + "Bullet/03_0026.png", Png([] { return Beam(32, 64, kViolet); }));
  add(img + "sky.png", Png([] { return Sky(256, Rgb(60, 5, 20), Rgb(255, 90, 90), 45); }));
  add(img + "Bullet/00_0243.png", Png([] { return Orb(32, kWhite); }));
  add(img + "Bullet/Butterfly_00.png", Png([] { return Butterfly(64, kPink); }));
  add(img + "Bullet/06_0312.bmp", Bmp([] { return Beam(32, 128, kRed); }));
  add(img + "Bullet/06_0313.bmp", Bmp([] { return Beam(32, 128, kBlue); }));

  // Effects.
  const std::string fx = "system/img/effect/";
  add(fx + "Fire.png", Png([] { return Flame(128, kOrange); }));
  add(fx + "effect031.png", Png([] { return Flash(128, kCyan, 6); }));
  add(fx + "effect_003.bmp", Bmp([] { return RingSprite(128, kGold, 0.4f); }));
  add(fx + "effect_0014.bmp", Bmp([] { return Flash(256, kGold, 16); }));
  add(fx + "effect_0002.bmp", Bmp([] { return BurstSheet(256, kOrange); }));
  add(fx + "Bomb2.png", Png([] { return Flame(256, kRed); }));
  add(fx + "effect_0020.png", Png([] { return Flash(128, kWhite, 8); }));
  add(fx + "effect_0042.png", Png([] { return Energy(128, kOrange, 42); }));
  add(fx + "effect_0043.png", Png([] { return Beam(64, 128, kCrimson); }));
  add(fx + "effect_0044.png", Png([] { return Beam(64, 128, kCyan); }));
  add(fx + "effect_0011.bmp", Bmp([] { return Flash(128, kViolet, 10); }));
  add(fx + "04_0257.bmp", Bmp([] { return Shard(64, kCrimson); }));
  add(fx + "effect_0011.png", Png([] { return RingSprite(128, kViolet, 0.3f); }));
  add(fx + "effect010.png", Png([] { return Orb(64, kWhite); }));
  add(fx + "effect_0045.png", Png([] { return Energy(128, kGreen, 45); }));
  add(fx + "m_circle4.png", Png([] { return Rune(256, kCyan, false); }));
  add(fx + "effect_0046.png", Png([] { return Beam(32, 64, kWhite); }));
  add(fx + "effect_0015.bmp", Bmp([] { return RingSprite(128, kCrimson, 0.2f); }));
  add(fx + "effect_0047.png", Png([] { return Flash(128, kGold, 6); }));

  // The battle's display.
  add("system/img/battle/battle_001.png", Png([] { return HudBars(); }));
  add("system/img/battle/battle_002.png", Png([] { return ResultPlates(); }));
  add("system/img/battle/Start.png", Png([] { return StartPlate(); }));

  // The stage.
  add("system/x/city.x", [] { return CityFile(); });
  add("system/x/Ring.x", [] { return RingFile(); });
  add("system/x/sun.x", [] { return SunFile(); });
  add("system/x/Hit.x", [] { return HitFile(); });
  add("system/x/Parasol.x", [] { return ParasolStaticFile(); });
  add("system/x/spa.x", [] { return SpaFile(); });

  // The conversations.
  for (int n : {0, 1, 2, 3, 11, 12, 13}) {
    char name[32];
    std::snprintf(name, sizeof name, "system/Text/Avg_%02d.txt", n);
    add(name, [n] { return ConversationScript(n); });
  }
  return t;
}

}  // namespace

const std::vector<TreeFile>& TreeFiles() {
  static const std::vector<TreeFile> files = Build();
  return files;
}

}  // namespace datatree
