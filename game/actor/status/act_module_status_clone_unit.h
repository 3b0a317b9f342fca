#pragma once
// CActModuleStatusCloneUnit: built on the status role base with the base's answers; its
// own state and slots arrive with the status modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.
//
// The linked actor is already here: the officer the clone copies, whose
// action the clone's motion reads for the body height of the node it
// stands in. It is held with its handle: a released officer's block is
// reused, so the pointer alone may name another actor or none.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/status/act_func_status_remembered_actor.h"

class CActDataBase;

class CActModuleStatusCloneUnit : public CActModuleStatusBase {
 public:
  CActModuleStatusCloneUnit() = default;
  ~CActModuleStatusCloneUnit() override;
  // The base reset, then no master.
  int32_t Reset() override;

  // The master while its handle is alive; null without one or once it has
  // left play (or its slot holds another actor).
  CActDataBase* Master() const { return master.Get(); }

  StatusRememberedActor master;  // set by the clone pair
  // The spawn request's parameters 3 and 5 (0 and -1 in an empty request):
  // what the clone's creator passed on for the clone pair to read.
  int32_t requestWords[2] = {0, -1};
};
