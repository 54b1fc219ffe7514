/*
 * Turns plays at game time into mixer commands at exact output frames, and loads banks through the
 * task runner. AddBank posts the file read and rate conversion as a background job, whose reply
 * enters the bank in the list that Play and GetBank search. Play counts from the clock last given
 * to SetClock. The state sits behind a shared pointer so that a late reply can tell whether the
 * engine still exists.
 */
#include "platform/audio/audio_engine.hpp"

#include <cmath>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "platform/log.hpp"

namespace zoki::audio {

struct AudioEngine::State {
  std::string directory;
  std::string override;
  struct Entry {
    std::string name;
    std::shared_ptr<const Bank> bank;      // as loaded, for GetBank
    // May be the very same object as bank, since ResampleBank hands its input back when there is
    // nothing to convert.
    std::shared_ptr<const Bank> playable;  // the same cues at the mixer's rate, for Play
  };
  std::vector<Entry> banks;  // in load order
  int pending = 0;
  double clock = 0.0;
  std::int64_t latency = 0;
  std::int64_t origin = 0;
  // Keyed by cue number alone, so a number missing from two banks is logged once.
  std::set<int> missingLogged;
  bool queueFullLogged = false;
};

AudioEngine::AudioEngine(TaskRunner& tasks, Mixer& mixer)
    : tasks_(tasks), mixer_(mixer), state_(std::make_shared<State>()) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::SetBankDirectory(std::string directory) {
  state_->directory = std::move(directory);
}

void AudioEngine::SetBankOverride(std::string path) {
  state_->override = std::move(path);
}

void AudioEngine::AddBank(std::string name, std::string file) {
  std::string path;
  if (!state_->override.empty()) {
    path = state_->override;
  } else if (state_->directory.empty()) {
    path = file;
  } else {
    path = (std::filesystem::path(state_->directory) / file).string();  // an absolute file stays as it is
  }
  // Counted before the job is posted, so IsLoading is already true when AddBank returns.
  ++state_->pending;
  struct Loaded {
    LoadResult result;
    std::shared_ptr<const Bank> playable;
  };
  // The job fills this and the reply empties it. The job captures only values and this pointer,
  // nothing of the engine, so it can run on after the engine is destroyed.
  auto loaded = std::make_shared<Loaded>();
  std::weak_ptr<State> weak = state_;
  // Rate conversion happens here, off the frame thread, once per bank: the audio callback then
  // only copies samples.
  tasks_.Post([path, loaded, rate = mixer_.OutputRate()] {
                loaded->result = LoadBankFile(path);
                loaded->playable = ResampleBank(loaded->result.bank, rate);
              },
              [weak, name = std::move(name), path, loaded] {
                LoadResult* result = &loaded->result;
                const std::shared_ptr<State> state = weak.lock();
                if (!state) return;  // the engine went away while the bank loaded
                if (!result->bank) {
                  LogError("sound bank '" + name + "' from " + path + ": " + result->error + "; playing without it");
                } else {
                  LogInfo("sound bank '" + name + "' loaded from " + path + " (" +
                          std::to_string(result->bank->Cues().size()) + " cues)");
                }
                // Comes before the failure return: a failed load must also end the wait, or a
                // caller looping on IsLoading would never get out.
                --state->pending;
                if (!result->bank) return;
                // Replacing in place keeps the bank's position, so a reloaded first bank is still
                // the first. A failed reload never gets here and leaves the old bank playing.
                for (auto& entry : state->banks) {
                  if (entry.name == name) {
                    entry.bank = std::move(result->bank);
                    entry.playable = std::move(loaded->playable);
                    return;
                  }
                }
                state->banks.push_back({name, std::move(result->bank), std::move(loaded->playable)});
              });
}

bool AudioEngine::IsLoading() const {
  return state_->pending > 0;
}

std::shared_ptr<const Bank> AudioEngine::GetBank(std::string_view name) const {
  for (const auto& entry : state_->banks) {
    if (entry.name == name) return entry.bank;
  }
  return nullptr;
}

std::shared_ptr<const Bank> AudioEngine::FirstBank() const {
  return state_->banks.empty() ? nullptr : state_->banks.front().bank;
}

void AudioEngine::SetClock(double seconds) {
  // A clock that is not finite is dropped and the last good one stays; the mixer's clean-up runs
  // either way.
  if (std::isfinite(seconds)) state_->clock = seconds;
  mixer_.ReleaseFinished();
}

double AudioEngine::Clock() const {
  return state_->clock;
}

void AudioEngine::SetLatencyFrames(std::int64_t frames) {
  state_->latency = frames;
}

void AudioEngine::SetOriginFrames(std::int64_t frames) {
  state_->origin = frames;
}

std::int64_t AudioEngine::FrameAt(double seconds) const {
  // At 48000 Hz, 1.5 seconds with a latency of 1024 and origin 0 gives 72000 + 1024 = frame 73024.
  return std::llround(seconds * mixer_.OutputRate()) + state_->latency + state_->origin;
}

void AudioEngine::Play(std::string_view bankName, int cue, float volume, double lateBySeconds) {
  std::shared_ptr<const Bank> bank;
  for (const auto& entry : state_->banks) {
    if (bankName.empty() || entry.name == bankName) {
      bank = entry.playable;
      break;
    }
  }
  if (!bank) return;  // not loaded (yet, or ever: a failed load has been logged)
  if (!std::isfinite(lateBySeconds) || !stepTiming_) lateBySeconds = 0.0;
  // A cue 0.01 seconds late at clock 2.0 gets the frame for 1.99, so it keeps its spacing from its
  // neighbours whatever the frame rate.
  const std::int64_t start = FrameAt(state_->clock - lateBySeconds);
  switch (mixer_.Play(std::move(bank), cue, start, volume)) {
    case Mixer::PlayResult::Queued:
      // A play that gets through arms the warning again, so each spell of a full queue logs one
      // line instead of one per cue.
      state_->queueFullLogged = false;
      break;
    case Mixer::PlayResult::NoSuchCue:
      if (state_->missingLogged.insert(cue).second) {
        LogWarning("sound bank has no cue " + std::to_string(cue) + "; it stays silent");
      }
      break;
    case Mixer::PlayResult::QueueFull:
      if (!state_->queueFullLogged) {
        state_->queueFullLogged = true;
        LogWarning("audio command queue full (is the output device rendering?); cues dropped");
      }
      break;
  }
}

}  // namespace zoki::audio
