#pragma once
// CViewModuleBase: the base of the camera view modules. A module drives one
// camera slot's view every frame (Update, Apply, Commit) between Enter and
// Leave. It is built in place in its slot's storage block and destroyed in
// place; it never frees that storage.
//
// So far only the base exists, with what the slots read of it (the kind
// and the slot); the module kinds and the base's shared camera records
// come with the view modules themselves.

#include <cstdint>

class CView;

class CViewModuleBase {
 public:
  CViewModuleBase() = default;
  virtual ~CViewModuleBase() = default;
  CViewModuleBase(const CViewModuleBase&) = delete;
  CViewModuleBase& operator=(const CViewModuleBase&) = delete;

  // keepCamera 1: continue from the current camera; 0: place it afresh.
  virtual void Enter(uint8_t keepCamera) = 0;
  virtual void Leave() = 0;
  virtual void Update() = 0;
  virtual void Apply() = 0;
  virtual void Commit() = 0;

  CView* camera = nullptr;
  int32_t kind = -1;  // view kind 0..13
  int32_t slot = -1;  // camera slot 0 or 1
};
