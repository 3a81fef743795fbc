// The skinned figures: one skeleton for every character, a body built of
// rounded parts bound to its bones, and one animation set per index the
// game plays, with the set that must be index 0 written last.
#pragma once

#include <string>

namespace datatree {

enum class Figure {
  kCrimson,  // "Chara3.x": character type 0, the parasol holder
  kSilver,   // "Chara2.x": character type 1
  kEnemy,    // "Enemy.x": the small enemy
};

// The ".x" file of a figure; `texture` is the file its material names.
std::string FigureFile(Figure figure, const std::string& texture);

// The hand item: a closed parasol along +z from the hand, 3 units long, its
// tip where the melee box rides. The skinned form has one bone and two
// sets; the static form has materials of its own colours and no texture.
std::string ParasolSkinnedFile(const std::string& texture);
std::string ParasolStaticFile();

}  // namespace datatree
