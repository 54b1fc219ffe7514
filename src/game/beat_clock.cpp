// The per-frame operation of the game manager: the title rhythm, the arrow keys, and the beat
// clock that steps through the 16 steps of a bar while a run is under way.
#include <algorithm>
#include <cmath>
#include <string>

#include "board/guitar.hpp"
#include "game/game_manager.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

namespace {

// Drum cues by the bar's variant (Score mod 4), for the four kinds of hit in a bar.
constexpr std::int32_t kDrumA[4] = {cue::Kick0, cue::Kick1, cue::Kick23, cue::Kick23};       // steps 0, 4, 8
constexpr std::int32_t kDrumB[4] = {cue::Snare0, cue::Snare1, cue::Snare23, cue::Snare23};   // steps 2, 6, 10
constexpr std::int32_t kDrumC[4] = {cue::Kick0, cue::Kick1, cue::Kick23, cue::HighFill3};    // step 12
constexpr std::int32_t kDrumD[4] = {cue::Snare0, cue::Snare1, cue::Snare23, cue::LowFill3};  // step 14

constexpr float kTitleTick = 0.25f;

}  // namespace

void GameManager::Update() {
  const float dt = engine().time.deltaTime;
  TitleRhythm(dt);
  ArrowKeys();
  BeatClock(dt);
}

void GameManager::TitleRhythm(float dt) {
  if (TitleCallFlag != 0) return;
  TitleTime += dt;
  if (TitleTime < kTitleTick) return;
  // The remainder carries over, so a long frame ticks only once and the next tick comes sooner.
  TitleTime -= kTitleTick;
  if (TitleBassFlag == 1) {
    SoundManagerScript->SEPlay(cue::Bass);
    TitleBassFlag = 0;
    TitleHatFlag = 1;
  } else if (TitleHatFlag == 1) {
    SoundManagerScript->SEPlay(cue::Hat);
    TitleBassFlag = 1;
    TitleHatFlag = 0;
  }
}

void GameManager::ArrowKeys() {
  const Input& in = engine().input;
  if (in.GetKeyDown(Key::Up)) UpPush();
  if (in.GetKeyDown(Key::Down)) DownPush();
  if (in.GetKeyDown(Key::Left)) LeftPush();
  if (in.GetKeyDown(Key::Right)) RightPush();
}

void GameManager::DrumCue(char which) {
  const std::int32_t variant = Score % 4;
  if (variant < 0) return;  // a negative score, which the game never makes, plays no drum
  const std::int32_t* table = which == 'A' ? kDrumA : which == 'B' ? kDrumB : which == 'C' ? kDrumC : kDrumD;
  SoundManagerScript->SEPlayOnStep(table[variant], StepLateness());
}

void GameManager::BeatClock(float dt) {
  CurrentTime += dt;
  const float bpmBefore = BPM;
  TotalBeat = CurrentTime * BPM / 60.0f;
  const float t = TotalBeat * 4.0f;
  CurrentBeat = std::clamp(t - std::floor(t / 16.0f) * 16.0f, 0.0f, 16.0f);

  // The ladder: each rung needs the value the one before it sets, and windows do not overlap,
  // so at most one rung fires in a frame. A frame that skips a whole window leaves the ladder
  // waiting there until the free-running clock comes round to that window again.
  for (std::int32_t step = 0; step < 16; ++step) {
    const float lo = static_cast<float>(step);
    const bool inWindow = CurrentBeat >= lo && (CurrentBeat < lo + 1.0f || (step == 15 && CurrentBeat <= 16.0f));
    if (!inWindow || NowBeatFlag != step + 1) continue;
    NowBeatFlag = step == 15 ? 1 : step + 2;
    // Where the step's own start lies on the clock, for the sound's placement: this frame has
    // run past it by the part of the step already gone. The bar's time restarts at the frame
    // that handles step 0, so step 0 is placed there; the part of the frame dropped at the bar
    // line falls between bars, as the game's own timing has it.
    const double late = step == 0 ? 0.0 : static_cast<double>(CurrentBeat - lo) * 15.0 / static_cast<double>(bpmBefore);
    stepStart_ = engine().time.time - late;
    switch (step) {
      case 0:
        BarStart();
        DrumCue('A');
        break;
      case 4:
        DrumCue('A');
        break;
      case 8:
        if (BPM == 150.0f) SoundManagerScript->SEPlayOnStep(cue::MilestoneVoice, StepLateness());
        DrumCue('A');
        break;
      case 2:
      case 6:
      case 10:
        DrumCue('B');
        break;
      case 12:
        DrumCue('C');
        break;
      case 14:
        DrumCue('D');
        break;
      case 15:
        BarEnd();
        break;
      default:
        break;
    }
  }
}

void GameManager::BarStart() {
  // The part of the frame past the wrap is dropped: each bar lasts 16 steps plus less than a
  // frame, counted from the frame that handled its first step.
  CurrentTime = 0.0f;
  BPM += 1.0f;
  ShowTempo();
}

void GameManager::BarEnd() {
  Score += 1;
  if (VanishCount != 0) {
    for (std::int32_t calls = 0; calls < VanishCount;) {
      SummonEnemy();
      ++calls;
    }
    VanishCount = 0;
  }
  if (BPM == static_cast<float>(GuitarGetBPM) && GuitarScript) {
    if (GuitarScript->MyImage) GuitarScript->MyImage->color = Color32(255, 255, 255, 255);
    GuitarScript->HitFlag = 0;
  }
  if (BPM == 124.0f) SummonEnemy();
  if (BPM == 128.0f) SummonEnemy();
  if (BPM == 132.0f) SummonEnemy();
  if (BPM == 136.0f) SummonEnemy();
  if (BPM == 150.0f) SoundManagerScript->SEPlay(cue::Milestone);
}

}  // namespace zoki
