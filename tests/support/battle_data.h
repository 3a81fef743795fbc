// A small data tree for the battle, written by tests and benchmarks: the two
// characters (their top bone named as the player's hand), a box for every
// stage mesh and for the hit mesh, images for a few texture slots of each
// table, and a conversation script for every choice of character type and
// level.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/skinned_model.h"

namespace battletest {

namespace fs = std::filesystem;

// A box about the origin with the given half extents, one material.
inline std::string BoxX(float hx, float hy, float hz) {
  char s[1024];
  std::snprintf(s, sizeof s,
                "xof 0303txt 0032\n"
                "Mesh { 8; %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;,\n"
                "          %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;;\n"
                " 6; 4; 0,3,2,1;, 4; 4,5,6,7;, 4; 0,1,5,4;, 4; 2,3,7,6;, 4; 1,2,6,5;, 4; 0,4,7,3;;\n"
                " MeshMaterialList { 1; 6; 0,0,0,0,0,0;; Material { 0.5;0.5;0.5;1;; 10; 0;0;0;; 0;0;0;; } }\n"
                "}\n",
                -hx, -hy, -hz, hx, -hy, -hz, hx, hy, -hz, -hx, hy, -hz, -hx, -hy, hz, hx, -hy, hz, hx, hy, hz,
                -hx, hy, hz);
  return s;
}

const float kHitHalf = 10.0f;  // "Hit.x": the melee boxes take these halves

// Two bones of 1 each: the hand 1 above the feet.
inline skinned::ModelSpec TwoBones() {
  skinned::ModelSpec spec;
  spec.bones = 2;
  return spec;
}

// A character standing on the origin, its top bone the player's hand: the
// hand sits 1 above the feet and its Z axis is the character's facing.
// The root frame carries the model's name, so a test can tell the models
// apart.
inline std::string CharacterX(const char* pszName, skinned::ModelSpec spec = skinned::ModelSpec()) {
  std::string x = skinned::MakeCharacter(spec);
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"Bone" + std::to_string(spec.bones - 1) + "\"",
                                            "HandEnd_Right_Joint\""},
        std::pair<std::string, std::string>{"Bone" + std::to_string(spec.bones - 1) + " ",
                                            "HandEnd_Right_Joint "},
        std::pair<std::string, std::string>{"Bone" + std::to_string(spec.bones - 1) + "}",
                                            "HandEnd_Right_Joint}"},
        std::pair<std::string, std::string>{"Frame Root", std::string("Frame ") + pszName}}) {
    for (size_t at = x.find(from); at != std::string::npos; at = x.find(from, at + to.size())) {
      x.replace(at, from.size(), to);
    }
  }
  return x;
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A 4 x 4 grey bitmap; the texture loader reads it by its contents, so it
// may stand under any name the battle loads.
inline void WriteImage(const fs::path& p) {
  std::string f(54 + 4 * 4 * 3, '\x80');
  auto put32 = [&f](size_t at, unsigned v) {
    for (int i = 0; i < 4; i++) f[at + i] = static_cast<char>(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(2, static_cast<unsigned>(f.size()));
  put32(6, 0);
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 4);
  f[26] = 1, f[27] = 0, f[28] = 24, f[29] = 0;
  for (size_t i = 30; i < 54; i++) f[i] = 0;
  WriteFile(p, f);
}

// The conversation of a file: one speech whose text is the file's name,
// then the wait that closes the window.
inline std::string ScriptFor(const char* pszFile) {
  return std::string("C\r\nR\r\nP(me)\"") + pszFile + "\"\r\nW\r\nQ\r\n";
}

struct DataSpec {
  bool bModels = true;
  bool bHitMesh = true;
  bool bShaders = true;
  skinned::ModelSpec model = TwoBones();
};

inline void WriteBattleData(const fs::path& root, const DataSpec& spec) {
  if (spec.bModels) {
    WriteFile(root / "Chara2.x", CharacterX("Chara2", spec.model));
    WriteFile(root / "Chara3.x", CharacterX("Chara3", spec.model));
  }
  if (spec.bShaders) skinned::CopyShaders(root);
  for (const char* name : {"city.x", "Ring.x", "sun.x", "Parasol.x", "spa.x"}) {
    WriteFile(root / "system/x" / name, BoxX(1, 1, 1));
  }
  if (spec.bHitMesh) WriteFile(root / "system/x/Hit.x", BoxX(kHitHalf, kHitHalf, kHitHalf));
  for (const char* name : {"Magic_01.png", "Bullet/10_0348.png", "sky.png"})
    WriteImage(root / "system/img" / name);
  for (const char* name : {"Fire.png", "effect_0047.png"}) WriteImage(root / "system/img/effect" / name);
  for (const char* name : {"battle_001.png", "battle_002.png", "Start.png"}) {
    WriteImage(root / "system/img/battle" / name);
  }
  for (const char* name :
       {"Avg_00.txt", "Avg_01.txt", "Avg_02.txt", "Avg_03.txt", "Avg_11.txt", "Avg_12.txt", "Avg_13.txt"}) {
    WriteFile(root / "system/Text" / name, ScriptFor(name));
  }
}

}  // namespace battletest
