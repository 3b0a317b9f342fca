/*
 * Forwards queries about a streaming player to PlayerAccess and fills samples through
 * SampleAccess; it keeps no state, so each answer holds only for the moment of the call.
 */
#include "platform/testkit/movie_probe.h"

#include "platform/movie/player_access.h"

namespace pf::testkit {

bool MovieProbe::StreamWaiting(movie::CPlayer* player) {
  return movie::PlayerAccess::StreamWaiting(player);
}

bool MovieProbe::StreamAlive(movie::CPlayer* player) {
  return movie::PlayerAccess::StreamAlive(player);
}

uint32_t MovieProbe::AudioSampleRate(movie::CPlayer* player) {
  return movie::PlayerAccess::Audio(player).sampleRate;
}

void MovieProbe::FillSample(movie::CMediaSample* sample, uint8_t* data, uint32_t size) {
  movie::SampleAccess::Set(*sample, data, size, 0, 0);
}

}  // namespace pf::testkit
