// The battle's static meshes in "/system/x/", untextured, in material
// colours that glow (emissive) so that they read with or without lights.
#pragma once

#include <string>

namespace datatree {

// The arena: a floor disc, a bright rim and a low wall at radius 50, which
// the battle scales by 0.46 to the arena's radius of 23.
std::string RingFile();
// The melee boxes' template: a cube of side 20 about the origin (the
// battle scales it to a body box of about 1 x 20 x 1 and a small blade
// box at the item's tip).
std::string HitFile();
// Loaded with the stage and not drawn: a skyline of blocks, a sun, a pool.
std::string CityFile();
std::string SunFile();
std::string SpaFile();

}  // namespace datatree
