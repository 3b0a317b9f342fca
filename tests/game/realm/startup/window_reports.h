#pragma once
// WindowReports: the results a set-up window reported to its owner, in
// order. Attach makes the record the window's owner.

#include <cstdint>
#include <vector>

template <class Window>
struct WindowReports {
  void Attach(Window* observed) {
    window = observed;
    observed->owner = this;
    observed->onResult = [](void* owner) {
      auto* reports = static_cast<WindowReports*>(owner);
      reports->results.push_back(reports->window->result);
    };
  }

  Window* window = nullptr;
  std::vector<int32_t> results;
};
