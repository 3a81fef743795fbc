// Building the animation of a ".x" scene: keyframed animation sets from the
// file's AnimationSets and a controller that writes the frames' matrices.
#pragma once

#include <d3dx9anim_controller.h>

#include <string>
#include <vector>

#include "d3dx9/xfile_scene.h"

namespace platform::anim {

// Limits of a controller loaded with a file. The game clones with whatever
// the loaded controller reports, so these bound every character's controller.
// Two tracks take a cross-fade. A cross-fade keys five events that live
// until it ends, at most 0.02 + 0.9 s; started every frame (a held key),
// that is at most 47 frames x 5 = 235 pending events, which 256 hold.
constexpr UINT kDefaultTracks = 2;
constexpr UINT kDefaultEvents = 256;

// The ticks per second of a file that names none.
constexpr double kDefaultTicksPerSecond = 4800.0;

// One frame whose TransformationMatrix the controller writes.
struct Output {
  std::string name;
  D3DXMATRIX* matrix = nullptr;
};

// A keyframed set from one of the scene's AnimationSets: matrix keys are
// decomposed into scale, rotation and translation keys.
HRESULT CreateKeyframedSet(const xfile::AnimationSet& set, double ticksPerSecond,
                           ID3DXKeyframedAnimationSet** out);

// A controller over the scene's animation sets (the last set of the file is
// index 0, as D3DX registers them) writing the given outputs; track 0 plays
// set 0. A scene without animation sets gives S_OK and a null controller.
HRESULT CreateControllerFromScene(const xfile::Scene& scene, const std::vector<Output>& outputs,
                                  ID3DXAnimationController** out);

}  // namespace platform::anim
