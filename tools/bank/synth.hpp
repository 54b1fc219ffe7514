// The game's own sounds, made from nothing but arithmetic: 27 cues at 48 kHz, drums, blips,
// tones and voice calls. Spoken voice calls come in as recordings (the build makes them with
// a speech synthesizer when it has one); a voice without a recording gets a sung chirp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/audio/bank.hpp"
#include "platform/audio/wav.hpp"

namespace zoki::bank {

inline constexpr int kCueCount = 27;
inline constexpr int kSynthRate = 48000;
/// No cue peaks above this (-3 dBFS): room for a cue and the drum on its step.
inline constexpr float kMaxPeak = 0.708f;

/// The cues that are voice calls, and the words each one says.
struct VoiceLine {
  int cue;
  const char* text;
};
const std::vector<VoiceLine>& VoiceLines();

/// All 27 cues, numbered 0..26. `recordings` maps a voice cue to its spoken words; voice cues
/// without one are synthesized.
std::vector<audio::Cue> SynthesizeCues(const std::map<int, audio::WavAudio>& recordings);

}  // namespace zoki::bank
