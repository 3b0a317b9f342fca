#pragma once
// An actor that a status function remembers across frames: its handle
// next to the pointer, so an actor that left play, or whose slot now holds
// another actor, reads as absent.

#include "game/actor/core/actor_manager.h"

class CActDataBase;

struct StatusRememberedActor {
  ActorLink link{kNoActorHandle, nullptr};

  void Remember(CActDataBase* actor) {
    if (actor == nullptr) {
      Forget();
      return;
    }
    MakeActorHandle(actor, &link);
  }
  void Forget() { link = ActorLink{kNoActorHandle, nullptr}; }
  CActDataBase* Get() const { return link.actor != nullptr && IsActorHandleAlive(link.handle) ? link.actor : nullptr; }
};
