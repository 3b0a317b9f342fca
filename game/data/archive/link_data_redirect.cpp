#include "game/data/archive/link_data_redirect.h"

#include <atomic>

namespace {
std::atomic<ILinkDataRedirect*> g_redirect{nullptr};
}  // namespace

void SetLinkDataRedirect(ILinkDataRedirect* redirect) { g_redirect.store(redirect, std::memory_order_release); }

ILinkDataRedirect* GetLinkDataRedirect() { return g_redirect.load(std::memory_order_acquire); }

uint8_t GetLinkDataPackByte(int32_t id) {
  if (!IsDlcFileId(id)) return 0;
  ILinkDataRedirect* redirect = GetLinkDataRedirect();
  return redirect != nullptr ? redirect->GetPackByte(static_cast<uint32_t>(id - kFirstDlcFileId)) : 0;
}
