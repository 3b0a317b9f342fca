#pragma once
// The process's additional-content registry holding a few items (without
// files of their own) while the object lives; cleared again after.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/dlc/dlc_registry.h"
#include "tools/data_writers/dlc_bundle_writer.h"

class HeldContentItems {
 public:
  explicit HeldContentItems(const std::vector<uint32_t>& items) {
    InitDlcRegistry();
    GetDlcRegistry().IdentifyItems();
    datawriters::DlcBundleWriter writer;
    for (uint32_t item : items) writer.AddItem(item, {});
    const std::vector<uint8_t> bundle = writer.Build();
    registered_ = GetDlcRegistry().RegisterBundle(bundle.data(), uint32_t(bundle.size()), 0);
  }
  ~HeldContentItems() { InitDlcRegistry(); }
  HeldContentItems(const HeldContentItems&) = delete;
  HeldContentItems& operator=(const HeldContentItems&) = delete;
  bool Held(size_t count) const { return registered_ == int32_t(count); }

 private:
  int32_t registered_ = 0;
};
