#pragma once
// The scene's operations behind the model-object channel's commands: the
// table the model code hands the model-object and cloth channels when it
// creates them.
//
// Every entry builds, on its own stack, a model object from the channel's
// temporary object: a copy of the producer's object (the item's model
// instance, a hxgl::CModelObject) showing the item's skeleton index as its
// mesh group, hanging from the item's attachment (a hxgl::CModelObject or
// null) at the item's attachment node (0xFFFF: none). The copy holds no
// references of its own. "Motion" pointers of the blend and track-set
// commands are curve motions (hxgl::S_CURVE_MOTION), "compressed" motions
// are hxgl::CMotionData2; motions are read-only and shared across threads.
//
// Command 10 builds the palette into its target (the producer's palette
// buffer when null, otherwise a buffer of the same size) in the skinning
// mode and scale flag its two option bytes give. Commands 8 and 17 have
// no operation here (null entries).

#include "engine/core/threads/model_object_commands.h"

namespace hxgl {

const ModelObjectCommands& SceneModelObjectCommands();

}  // namespace hxgl
