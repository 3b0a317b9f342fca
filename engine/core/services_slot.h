#pragma once
// ServicesSlot: where a library keeps its installed services set (see
// engine_core_services.h for the pattern). The set lives with whoever
// installed it; the slot holds a pointer to it, read from any thread, and
// answers the set's defaults while none is installed.

#include <atomic>

template <typename Services>
class ServicesSlot {
 public:
  const Services& Get() const {
    const Services* services = installed_.load(std::memory_order_acquire);
    if (services != nullptr) return *services;
    static const Services defaults{};
    return defaults;
  }
  // Null puts the defaults back.
  void Install(const Services* services) { installed_.store(services, std::memory_order_release); }

 private:
  std::atomic<const Services*> installed_{nullptr};
};
