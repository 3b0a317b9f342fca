// The store core: backend selection, life cycle, and the registry that
// delivers answers to callbacks and call results.
//
//   1. Registry
//   2. Life cycle and accessors
//   3. Delivery

#include "pf/store.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "pf/pf.h"
#include "pf/store/backend.h"
#include "platform/store/local_store.h"
#include "platform/store/offline_store.h"

namespace pf::store {

namespace {

// --- 1. Registry ---

struct Registry {
  std::vector<CCallbackBase*> callbacks;  // in registration order
  struct Waiting {
    ApiCall call;
    CCallbackBase* result;
  };
  std::vector<Waiting> results;
};

// Never destroyed: static objects register before main and unregister in
// their exit-time destructors, in any order relative to pf's own statics.
Registry& R() {
  static Registry* registry = new Registry;
  return *registry;
}

struct Core {
  IBackend* running = nullptr;      // non-null between Init and Shutdown
  IBackend* testBackend = nullptr;
};

Core& C() {
  static Core* core = new Core;
  return *core;
}

COfflineStore& Offline() {
  static COfflineStore* offline = new COfflineStore;
  return *offline;
}

CLocalStore& Local() {
  static CLocalStore* local = new CLocalStore;
  return *local;
}

// PF_STORE: "local" selects the local store; every other name, and none,
// the offline one.
IBackend* ConfiguredBackend() {
  if (C().testBackend) return C().testBackend;
  if (GetConfig().store == "local") return &Local();
  return &Offline();
}

}  // namespace

void RegisterCallback(CCallbackBase* callback) {
  if (!callback) return;
  auto& list = R().callbacks;
  if (std::find(list.begin(), list.end(), callback) == list.end()) list.push_back(callback);
}

void UnregisterCallback(CCallbackBase* callback) {
  auto& list = R().callbacks;
  list.erase(std::remove(list.begin(), list.end(), callback), list.end());
}

bool IsCallbackRegistered(const CCallbackBase* callback) {
  const auto& list = R().callbacks;
  return std::find(list.begin(), list.end(), callback) != list.end();
}

void RegisterCallResult(CCallbackBase* callResult, ApiCall call) {
  if (!callResult) return;
  UnregisterCallResult(callResult);
  if (call == kInvalidApiCall) return;
  R().results.push_back({call, callResult});
}

void UnregisterCallResult(CCallbackBase* callResult) {
  auto& list = R().results;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [callResult](const Registry::Waiting& w) { return w.result == callResult; }),
             list.end());
}

bool IsCallResultRegistered(const CCallbackBase* callResult) {
  const auto& list = R().results;
  return std::any_of(list.begin(), list.end(),
                     [callResult](const Registry::Waiting& w) { return w.result == callResult; });
}

// --- 2. Life cycle and accessors ---

bool Init() {
  Core& c = C();
  if (c.running) return true;
  IBackend* backend = ConfiguredBackend();
  if (!backend->Init()) return false;
  c.running = backend;
  return true;
}

void Shutdown() {
  Core& c = C();
  if (!c.running) return;
  IBackend* backend = c.running;
  c.running = nullptr;
  backend->Shutdown();
}

IUser* User() { return C().running ? C().running->User() : nullptr; }
IUtils* Utils() { return C().running ? C().running->Utils() : nullptr; }
IUserStats* UserStats() { return C().running ? C().running->UserStats() : nullptr; }
IRemoteStorage* RemoteStorage() { return C().running ? C().running->RemoteStorage() : nullptr; }

ApiCall NewApiCall() {
  static std::atomic<uint64_t> next{1};
  ApiCall call = next.fetch_add(1, std::memory_order_relaxed);
  if (call == kInvalidApiCall) call = next.fetch_add(1, std::memory_order_relaxed);
  return call;
}

void SetBackendForTests(IBackend* backend) {
  Shutdown();
  C().testBackend = backend;
}

void ResetForTests() {
  Shutdown();
  C().testBackend = nullptr;
}

// --- 3. Delivery ---

namespace {

void Deliver(const Delivery& d) {
  const uint32_t bytes = static_cast<uint32_t>(d.payload.size());
  const void* data = d.payload.data();
  if (d.call == kInvalidApiCall) {
    // Handlers may register or unregister callbacks (also their own): work
    // on a copy and skip those that left in the meantime.
    std::vector<CCallbackBase*> targets;
    for (CCallbackBase* cb : R().callbacks) {
      if (cb->CallbackId() == d.callbackId) targets.push_back(cb);
    }
    for (CCallbackBase* cb : targets) {
      if (IsCallbackRegistered(cb)) cb->Run(data, bytes, d.ioFailure);
    }
    return;
  }
  auto& list = R().results;
  auto it = std::find_if(list.begin(), list.end(), [&d](const Registry::Waiting& w) {
    return w.call == d.call && w.result->CallbackId() == d.callbackId;
  });
  if (it == list.end()) return;  // cancelled, or an answer of another type
  CCallbackBase* result = it->result;
  // The registration ends before the handler runs, so it may set a new one.
  list.erase(it);
  result->Run(data, bytes, d.ioFailure);
}

}  // namespace

void RunCallbacks() {
  IBackend* backend = C().running;
  if (!backend) return;
  // Taken once: answers that the handlers below cause wait for the next pass.
  std::vector<Delivery> due;
  backend->Poll(&due);
  for (const Delivery& d : due) {
    if (!C().running) break;  // a handler shut the store down
    Deliver(d);
  }
}

}  // namespace pf::store
