#pragma once
// A link to an actor kept across frames: its handle (generation << 24 |
// index) next to the pointer, so an actor that left play, or whose slot now
// holds another actor, can be told from the one linked. The handle
// operations are the manager's (actor_manager.h).

#include <cstdint>

class CActDataBase;

inline constexpr uint32_t kNoActorHandle = 0xFFFFFFFFu;

struct ActorLink {
  uint32_t handle;
  CActDataBase* actor;
};
