/*
 * Substitutes a do-nothing object when no redirect is installed, so callers use the returned
 * pointer without a null check.
 */
#include "game/data/archive/link_data_redirect.h"

#include "game/data/archive/archive_services.h"

namespace {

class NoRedirect final : public ILinkDataRedirect {
 public:
  uint8_t GetPackByte(uint32_t) override { return 0; }
  bool FormatPath(int32_t, char*) override { return false; }
  uint32_t GetFileSize(const char*) override { return 0; }
  bool ReadFile(const char*, void*, uint64_t, uint64_t) override { return false; }
};

}  // namespace

ILinkDataRedirect* NoLinkDataRedirect() {
  // Holds no state, so one shared instance serves every caller; callers must not delete it.
  static NoRedirect redirect;
  return &redirect;
}

ILinkDataRedirect* GetLinkDataRedirect() {
  ILinkDataRedirect* redirect = GetArchiveServices().redirect;
  return redirect != nullptr ? redirect : NoLinkDataRedirect();
}

uint8_t GetLinkDataPackByte(int32_t id) {
  // Must precede the subtraction: id 30,606 would wrap to content number 4,294,967,295, while
  // 30,607 gives 0.
  if (!IsDlcFileId(id)) return 0;
  return GetLinkDataRedirect()->GetPackByte(static_cast<uint32_t>(id - kFirstDlcFileId));
}
