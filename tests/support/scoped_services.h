#pragma once
// ScopedServices: installs a library's services for the life of one scope
// and puts back whatever set was installed before.
//
// A library that reaches upward declares one services struct with a
// Get...Services() / Install...Services() pair; this helper serves them
// all. It starts from a copy of the set in place (the defaults, unless an
// outer scope installed fakes), installs the copy at once, and lets the
// test replace members through it:
//
//   ScopedServices<&GetStateServices, &InstallStateServices> services;
//   services->runningMode = [] { return kRunningModeRealm; };
//
// Members changed after construction take effect at once, since the
// installed set is this object's own copy. Scopes nest; each must end
// before the one it was built inside.

#include <type_traits>

template <auto Get, auto Install>
class ScopedServices {
 public:
  using Services = std::remove_cvref_t<decltype(Get())>;

  ScopedServices() : previous_(&Get()), services_(Get()) { Install(&services_); }
  ~ScopedServices() { Install(previous_); }
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

  Services* operator->() { return &services_; }
  Services& operator*() { return services_; }

 private:
  const Services* previous_;
  Services services_;
};
