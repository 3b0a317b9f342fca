#include "engine/core/system_message_answer.h"

#include <atomic>
#include <cstring>

#include "engine/core/engine_core_services.h"
#include "pf/os/interlocked.h"

namespace {

constexpr size_t kTextBufferBytes = 512;

// The open byte goes last, with release order: a poller that sees the record
// closed (loading the open byte with acquire order) reads this answer, not
// the one before it.
void StoreAnswer(SystemMessageAnswer* answer, uint8_t open, uint8_t answeredFirst) {
  pf::os::Store(answer->answeredFirst, answeredFirst);
  std::atomic_ref<uint8_t>(answer->open).store(open, std::memory_order_release);
}

}  // namespace

SystemMessageAnswer* GetSystemMessageAnswer() {
  static SystemMessageAnswer answer{0, 0};
  return &answer;
}

bool OnSystemMessageClosed(int32_t button) {
  const bool first = button == 1;
  StoreAnswer(GetSystemMessageAnswer(), 0, first ? 1 : 0);
  return first;
}

void ClearSystemMessageAnswer() { StoreAnswer(GetSystemMessageAnswer(), 0, 0); }

bool OpenSystemMessageOnce(const char* text, SystemMessageAnswer* answer, int32_t kind) {
  if (text == nullptr || answer == nullptr) return false;
  if (kind < 0 || kind > 2) return false;
  if (pf::os::Load(answer->open) != 0) return false;

  StoreAnswer(answer, 1, 0);

  char local[kTextBufferBytes];
  const size_t length = strnlen(text, kTextBufferBytes - 1);
  memcpy(local, text, length);
  local[length] = '\0';

  const FrameSystemMessageOpener opener = GetEngineCoreServices().openSystemMessage;
  if (opener != nullptr) {
    opener(local);
  } else {
    OnSystemMessageClosed(1);
  }
  return true;
}
