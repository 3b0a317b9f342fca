#pragma once
// DirectionServices: what the strategy direction manager and its talk
// messages take from owners that are not built yet, in one set. Tests
// install fakes through ScopedServices (tests/support/scoped_services.h).
// Every member starts as the answer of a realm without them: no scene
// table (every scene ends at once), no message shown, empty placeholders,
// the land map left as it stands.

#include <cstdint>

class CLandMap;
class CMessageWindow;
struct DirectionSceneRequest;
struct DirectionTables;

struct DirectionServices {
  // The direction scenes and placeholder sets of the realm's strategy
  // data. Production: the realm strategy data's tables, once its loader
  // exists. Default: none.
  const DirectionTables* (*tables)() = []() -> const DirectionTables* { return nullptr; };
  // Sets `window` up for one message of person `person` (0..2359): opened,
  // text laid out for the speaker, face and voice. `speaker` 1 makes the
  // person the first of the layout; false when nothing was shown.
  // Production: the shell's ShowPersonMessage, once its shared game
  // operations are built. Default: nothing is shown.
  bool (*showPersonMessage)(int32_t person, CMessageWindow* window, const char* text, int32_t voiceId,
                            uint8_t speaker) = [](int32_t, CMessageWindow*, const char*, int32_t, uint8_t) {
    return false;
  };
  // Placeholder code `code` of a placeholder set formatted for the scene
  // `request` into `buffer` (`size` bytes, zero-terminated); the length.
  // Production: the realm rules' FormatDirectionPlaceholder, once built.
  // Default: the empty text.
  int32_t (*formatPlaceholder)(int32_t code, const DirectionSceneRequest& request, char* buffer, uint32_t size) =
      [](int32_t, const DirectionSceneRequest&, char* buffer, uint32_t size) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
      };
  // The land map prepared for a line's argument and the scene (the second
  // form with `secondForm`). Production: the realm rules'
  // SetUpLandMapForDirection, once built. Default: the map keeps what it
  // shows.
  void (*setUpLandMap)(CLandMap* map, int32_t argument, const DirectionSceneRequest& request, bool secondForm) =
      [](CLandMap*, int32_t, const DirectionSceneRequest&, bool) {};
};

// The set in place: the installed one, else the defaults.
const DirectionServices& GetDirectionServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallDirectionServices(const DirectionServices* services);
