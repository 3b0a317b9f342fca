#pragma once
// The shell's state that a finishing save request touches: the platform
// message-open flag, the shared message and fade state, the application
// block and the current screen's message window. All of it belongs to the
// application shell, above this library; its services are the SaveServices
// member `shell` (save_services.h). Without them no platform message is
// ever open and there is nothing to clear or close.

class ISaveShellServices {
 public:
  virtual ~ISaveShellServices() = default;
  // True while a platform system message is shown.
  virtual bool IsPlatformMessageOpen() = 0;
  // Clears the three words of the shared message and fade state and the
  // byte of the application block that a save request leaves set.
  virtual void ClearSaveMessageState() = 0;
  // Closes the current screen's message window, not at once (a window that
  // is open or opening starts closing); nothing without a current screen.
  virtual void CloseScreenMessage() = 0;

 protected:
  ISaveShellServices() = default;
  ISaveShellServices(const ISaveShellServices&) = default;
  ISaveShellServices& operator=(const ISaveShellServices&) = default;
};

// The stand-in while the shell gives none: no message open, nothing to
// clear or close.
ISaveShellServices* NoSaveShellServices();
