#pragma once
// CActFuncStatusSukumiWeapon: a function object that a status template inherits. It
// carries no state yet; its fields and operations come with the status modules.

class CActFuncStatusSukumiWeapon {
 public:
  CActFuncStatusSukumiWeapon() = default;
};
