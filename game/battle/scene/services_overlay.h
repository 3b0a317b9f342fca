#pragma once
// ServicesOverlay: a library's services set replaced, for a while, by a
// copy of the set in place with some members answered by the battle scene,
// and the set in place put back afterwards. The scene's enter installs and
// its leave restores.
//
// Install remembers the set in place, copies it, lets `override` change
// the copy and installs the copy. A second Install before a Restore does
// nothing: it would remember the battle's own copy as the set to put back,
// and the set before it would be lost for good. Restore puts the
// remembered set back only while the copy is still the one in place (a set
// installed after it stays), and forgets it either way; without an
// installation it does nothing.
//
// Used on the thread that runs the scene's enter and leave, while no frame
// is stepped; the library's slot itself is read from any thread.

template <typename Services>
class ServicesOverlay {
 public:
  using Getter = const Services& (*)();
  using Installer = void (*)(const Services*);

  constexpr ServicesOverlay(Getter get, Installer install) : get_(get), install_(install) {}
  ServicesOverlay(const ServicesOverlay&) = delete;
  ServicesOverlay& operator=(const ServicesOverlay&) = delete;

  template <typename Override>
  void Install(Override&& override) {
    if (before_ != nullptr) return;
    before_ = &get_();
    own_ = *before_;
    override(own_);
    install_(&own_);
  }

  void Restore() {
    if (before_ == nullptr) return;
    if (&get_() == &own_) install_(before_);
    before_ = nullptr;
  }

 private:
  Getter get_;
  Installer install_;
  Services own_{};
  const Services* before_ = nullptr;
};
