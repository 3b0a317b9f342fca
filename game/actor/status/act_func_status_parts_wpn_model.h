#pragma once
// CActFuncStatusPartsWpnModel: a function object that a status template inherits. It
// carries no state yet; its fields and operations come with the status modules.

class CActFuncStatusPartsWpnModel {
 public:
  CActFuncStatusPartsWpnModel() = default;
};
