#pragma once
// CActFuncStatusWpnModel: a function object that a status template inherits. It
// carries no state yet; its fields and operations come with the status modules.

class CActFuncStatusWpnModel {
 public:
  CActFuncStatusWpnModel() = default;
};
