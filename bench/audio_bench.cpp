// Mixer::Render cost: 512 frames (about 10.7 ms of sound at 48 kHz) with 16 voices playing.
// Goal: at most 30 us a buffer, a fraction of a percent of the callback's time budget. The
// sixteen voices of noise sum past the limiter's ceiling on most frames (limited_pct), so its
// work is in the figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/audio/bank.hpp"
#include "platform/audio/mixer.hpp"

namespace {

using zoki::audio::Bank;
using zoki::audio::Cue;
using zoki::audio::Mixer;

/// Two long cues: one at the output rate (copied), one at 44.1 kHz stereo (interpolated).
std::shared_ptr<const Bank> LongBank() {
  std::vector<Cue> cues(2);
  for (std::size_t c = 0; c < 2; ++c) {
    cues[c].number = static_cast<int>(c);
    cues[c].sampleRate = c == 0 ? 48000 : 44100;
    cues[c].channels = c == 0 ? 1 : 2;
    cues[c].samples.resize(static_cast<std::size_t>(cues[c].sampleRate * cues[c].channels) * 10);
    std::uint32_t x = 12345;
    for (auto& s : cues[c].samples) {
      x = x * 1664525u + 1013904223u;
      s = static_cast<std::int16_t>(static_cast<std::int32_t>(x >> 16) - 32768) / 8;
    }
  }
  return Bank::Make(std::move(cues)).bank;
}

void RenderSixteenVoices(benchmark::State& state, int cue) {
  constexpr float volume = 0.5f;
  const auto bank = LongBank();
  Mixer mixer;
  constexpr int kFrames = 512;
  std::vector<float> buffer(2 * kFrames);
  for (int v = 0; v < 16; ++v) mixer.Play(bank, cue, v * 37, volume);
  mixer.Render(buffer.data(), kFrames);
  for (auto _ : state) {
    if (mixer.ActiveVoices() < 16) {  // after 10 s of sound the voices end: start them again
      for (int v = mixer.ActiveVoices(); v < 16; ++v) mixer.Play(bank, cue, mixer.Position(), volume);
    }
    mixer.Render(buffer.data(), kFrames);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["limited_pct"] =
      100.0 * static_cast<double>(mixer.LimitedFrames()) / static_cast<double>(mixer.Position());
}

// What the game plays: AudioEngine hands the mixer banks already at the output rate.
void BM_MixerRender512x16(benchmark::State& state) { RenderSixteenVoices(state, 0); }
// The worst case: every voice a stereo cue converted from 44.1 kHz while it plays.
void BM_MixerRender512x16_ConvertingRate(benchmark::State& state) { RenderSixteenVoices(state, 1); }

BENCHMARK(BM_MixerRender512x16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixerRender512x16_ConvertingRate)->Unit(benchmark::kMicrosecond);

}  // namespace
