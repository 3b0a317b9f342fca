/*
 * Turns a person id into what a message needs: the voice tone, the name and title of each speaker,
 * and the face picture. Tone and speaker both start from the character record and fall back to
 * their default values when there is none. LayoutPersonMessage resolves its two speakers
 * independently and hands them to the talk box.
 */
#include "game/app/person_message.h"

#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/resource_slots.h"
#include "game/ui/talk_box.h"

namespace {

constexpr int32_t kLastPersonId = 2269;
// Voice bytes beyond these bounds take the low and the high voice band.
constexpr int32_t kLowToneBelow = -3;
constexpr int32_t kHighToneAbove = 3;

const CharacterRecord* MessageCharacter(int32_t person) {
  if (person < 0 || person > kLastMessagePerson) return nullptr;
  return GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), person);
}

}  // namespace

PersonVoiceTone GetPersonVoiceTone(int32_t person) {
  PersonVoiceTone tone;
  const CharacterRecord* character = MessageCharacter(person);
  if (character == nullptr) return tone;
  const int32_t officer = character->officer;
  if (officer < kFirstCreatedOfficer || officer > kLastCreatedOfficer) return tone;
  // Set before the record is looked up, so a created officer without a record still reports true,
  // with value 0 and band 0.
  tone.fromEditOfficer = true;
  // Created officers are numbered from 0 in the edit table: officer 850 is slot 0 and 2049 is slot
  // 1199.
  const int32_t slot = officer - kFirstCreatedOfficer;
  const EditOfficerRecord* record = GetEditTableOfficer(slot);
  if (record == nullptr) return tone;
  // The byte is read as signed: 251 means -5 and falls in band 1, where an unsigned reading would
  // put it in band 2. The bounds themselves, -3 and 3, stay in band 0.
  const int32_t voice = static_cast<int8_t>(record->data.option103);
  tone.value = GetEditOfficerVoiceValue(slot, true);
  tone.band = voice < kLowToneBelow ? 1 : (voice > kHighToneAbove ? 2 : 0);
  return tone;
}

MessageSpeaker ResolveLayoutSpeaker(int32_t person) {
  MessageSpeaker speaker;
  const CharacterRecord* character = MessageCharacter(person);
  if (character == nullptr) return speaker;
  // Name and title are decided separately: a character whose person is 2300 keeps -1 for the name
  // but can still show a title.
  if (character->person >= 0 && character->person <= kLastPersonId) speaker.person = character->person;
  if (IsOfficer(character->officer)) speaker.title = GetOfficerPosition(character->officer);
  return speaker;
}

void RequestPersonMessageFace(int32_t person, int32_t voiceId) {
  constexpr int32_t kFaceSlot = 4;
  const int32_t picture = GetCharacterImageResourceId(person, GetMessageKind(voiceId));
  // An id outside the resource range, such as -1, cannot be loaded as a picture, so the slot is
  // given the person instead.
  if (picture >= 0 && picture < kResourceIdLimit) {
    SetResourceSlot(kFaceSlot, picture);
  } else {
    SetResourceSlotCharacter(kFaceSlot, person);
  }
}

int32_t LayoutPersonMessage(int32_t first, int32_t second, Point2D origin, TalkBoxPrims* lines, const char* text,
                            bool advanceIcon) {
  if (lines == nullptr) return 0;
  const MessageSpeaker left = ResolveLayoutSpeaker(first);
  const MessageSpeaker right = ResolveLayoutSpeaker(second);
  return LayOutTalkBox(origin, lines, left.person, left.title, right.person, right.title, text, advanceIcon);
}
