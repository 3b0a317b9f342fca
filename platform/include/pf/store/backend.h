#pragma once
// What a store backend provides to the store core (pf/store.h): the four
// interfaces and, once per RunCallbacks, the answers that are due. The core
// owns delivery: it copies each answer to the registered callbacks or to
// the call result waiting for its call handle.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "pf/store.h"

namespace pf::store {

// One answer. `call` is 0 for a callback message (every registration of the
// id receives it), else the call handle of the call result it answers.
struct Delivery {
  ApiCall call = kInvalidApiCall;
  int32_t callbackId = 0;
  bool ioFailure = false;
  std::vector<uint8_t> payload;
};

template <class T>
Delivery MakeDelivery(ApiCall call, const T& message, bool ioFailure = false) {
  static_assert(std::is_trivially_copyable_v<T>, "messages are plain records");
  Delivery d;
  d.call = call;
  d.callbackId = T::kCallbackId;
  d.ioFailure = ioFailure;
  d.payload.resize(sizeof(T));
  std::memcpy(d.payload.data(), &message, sizeof(T));
  return d;
}

class IBackend {
 public:
  virtual ~IBackend() = default;
  virtual bool Init() = 0;
  virtual void Shutdown() = 0;
  // Called once at the start of every RunCallbacks pass: appends the answers
  // due in this pass, in delivery order.
  virtual void Poll(std::vector<Delivery>* due) = 0;
  virtual IUser* User() = 0;
  virtual IUtils* Utils() = 0;
  virtual IUserStats* UserStats() = 0;
  virtual IRemoteStorage* RemoteStorage() = 0;
};

// A fresh call handle: unique in the process, never 0.
ApiCall NewApiCall();

// Tests: the backend the next Init starts (not owned; it must outlive its
// use). Null returns to the configured one. Also shuts a running store down.
void SetBackendForTests(IBackend* backend);

// Back to the state before the first Init: shut down, configured backend,
// nothing pending. Registrations stay (their owners are alive). The test
// kit's Sandbox calls it.
void ResetForTests();

}  // namespace pf::store
