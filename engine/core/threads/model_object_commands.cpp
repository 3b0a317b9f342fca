/*
 * Shares one table pointer process-wide, null until set; the release store pairs with the acquire
 * load, so readers see entries filled beforehand.
 */
#include "engine/core/threads/model_object_commands.h"

#include <atomic>

namespace hxgl {
namespace {
std::atomic<const ModelObjectCommands*> g_modelObjectCommands{nullptr};
}  // namespace

void SetModelObjectCommands(const ModelObjectCommands* table) {
  g_modelObjectCommands.store(table, std::memory_order_release);
}
const ModelObjectCommands* GetModelObjectCommands() {
  return g_modelObjectCommands.load(std::memory_order_acquire);
}

}  // namespace hxgl
