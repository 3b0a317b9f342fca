#include "game/realm/direction/talk_message.h"

#include "game/data/state/character_queries.h"
#include "game/data/tables/message_text_store.h"
#include "game/realm/direction/direction_services.h"

namespace {

constexpr int32_t kCharacters = 2360;
// Voices whose text sits 3,275 rows lower and keeps its own voice.
constexpr int32_t kFixedVoiceFirst = 23187;
constexpr int32_t kFixedVoiceLast = 23272;
constexpr int32_t kFixedVoiceRowOffset = 3275;

struct TalkBand {
  int32_t first[2];  // the two id ranges of the band
  int32_t last[2];
  int32_t base;
  int32_t stride;
  // Shown-id base and text-row base of the two additional-content blocks.
  int32_t blockA[2];
  int32_t blockB[2];
};

constexpr TalkBand kBands[] = {
    {{0, 16107}, {3002, 17426}, 0, 33, {16107, 13832}, {23482, 20149}},
    {{6643, 19027}, {13831, 22186}, 6643, 79, {19027, 16752}, {26402, 23069}},
};
constexpr TalkBand kNoBand{{0, 0}, {-1, -1}, 0, 0, {0, 0}, {0, 0}};

// The band of `voice` and the voice's line within it. A voice of a band's
// second range is already some additional-content model's line: its line
// is its place within that model's block, so it is not counted twice.
const TalkBand& BandOf(int32_t voice, int32_t* line) {
  for (const TalkBand& band : kBands) {
    if (voice >= band.first[0] && voice <= band.last[0]) {
      *line = voice - band.base;
      return band;
    }
    if (voice >= band.first[1] && voice <= band.last[1]) {
      *line = (voice - band.first[1]) % band.stride;
      return band;
    }
  }
  *line = voice;
  return kNoBand;
}

bool SwapsLines34And35(int32_t model) {
  return model == 29 || model == 43 || model == 44 || model == 56 || model == 62;
}

}  // namespace

// ----------------------------------------------------------------- the row rule

TalkMessageRow ResolveTalkMessageRow(int32_t model, int32_t message, int32_t voice) {
  TalkMessageRow row;
  if (voice < 0) {
    // No voice, no line to look up by model: the row stays the message's
    // own rather than row -1, which has no text.
    row.textRow = message;
    return row;
  }
  if (voice >= kFixedVoiceFirst && voice <= kFixedVoiceLast) {
    row.shownId = voice;
    row.textRow = voice - kFixedVoiceRowOffset;
    return row;
  }
  int32_t line = 0;
  const TalkBand& band = BandOf(voice, &line);
  if (SwapsLines34And35(model)) {
    if (line == 34) {
      line = 35;
    } else if (line == 35) {
      line = 34;
    }
  }
  const int32_t g = band.stride;
  if (model >= 0 && model <= 82) {
    row.shownId = model * g + line + band.base;
    row.textRow = row.shownId;
  } else if (model >= 100 && model <= 107) {
    row.shownId = (model - 17) * g + line + band.base;
    row.textRow = row.shownId;
  } else if (model >= 149 && model <= 188) {
    row.shownId = (model - 149) * g + line + band.blockA[0];
    row.textRow = (model - 149) * g + line + band.blockA[1];
  } else if (model >= 189 && model <= 228) {
    row.shownId = (model - 189) * g + line + band.blockB[0];
    row.textRow = (model - 189) * g + line + band.blockB[1];
  } else {
    row.shownId = voice;
    row.textRow = message;
  }
  return row;
}

// ----------------------------------------------------------------- the speakers

int32_t FindCharacterOfModel(int32_t model) {
  if (model < 0) return -1;
  for (int32_t c = 0; c < kCharacters; ++c) {
    if (GetCharacterModelIndex(c) == model) return c;
  }
  return -1;
}

int32_t ResolveMessageSpeaker(int32_t textId) {
  if (textId >= 0 && textId < kCharacters) return textId;
  if (textId >= 2360 && textId <= 2367) {
    const int32_t character = FindCharacterOfModel(textId - 2260);
    return character >= 0 ? character : 0;
  }
  if (textId >= 2368 && textId <= 2374) return 0;
  return 2068;
}

// ------------------------------------------------------------- showing a talk

bool PrepareTalkMessage(CMessageWindow* window, int32_t character, int32_t message, int32_t talkKind) {
  // The layout and the face need a person; a talk without one shows
  // nothing rather than some other character's.
  if (window == nullptr || character < 0 || character >= kCharacters) return false;
  const int32_t voice = GetMessageVoiceId(message);
  const TalkMessageRow row = ResolveTalkMessageRow(GetCharacterModelIndex(character), message, voice);
  return GetDirectionServices().showPersonMessage(character, window, GetMessageText(row.textRow), row.shownId,
                                                  static_cast<uint8_t>(talkKind));
}
