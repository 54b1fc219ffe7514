// Enemy walkers. The ten kinds are one behaviour that differs only in the constants of the kind
// table: the step pattern over the 16 sixteenths of a bar, the cue, the flash colour.
//
// A walker waits unseen at the spawn point until the first move of its pattern, enters the lane
// the spawner's Attend gives it, moves one cell towards the far end on every marked sixteenth,
// and after eight moves waits on the far-end cell for the bar to end. Then it is spent: it frees
// its kind and lane, asks for its replacement and removes itself.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/engine.hpp"

namespace zoki {

class GameManager;
class SoundManager;

struct EnemyKind {
  const char* name;                  // the behaviour's class name, "Enemy1" … "Enemy10"
  std::array<std::int32_t, 16> steps;
  std::int32_t cue;
  std::int32_t flashColour;
};

/// The kind table, entry n - 1 for kind n.
const std::array<EnemyKind, 10>& EnemyKinds();

class Enemy final : public Behaviour<Enemy> {
 public:
  // The arrays are sized here, so a copy made by the spawner brings its own storage and the
  // walker's start-up fills them without allocating.
  explicit Enemy(std::int32_t kind) : kind_(kind) {
    Boxes.assign(40, nullptr);
    Steps.assign(16, 0);
  }
  const char* TypeName() const override;
  void Describe(Inspector& ins) override;
  void Start() override;
  void Update() override;

  std::int32_t kind() const { return kind_; }

  SoundManager* SoundManagerScript = nullptr;
  std::int32_t EnemyPosition = 0;
  std::int32_t EnemyBeatFlag = 0;
  GameManager* GameManagerScript = nullptr;
  std::vector<GameObject*> Boxes;  // the walker's own 40 cells, entry n - 1 holding cell n
  std::vector<std::int32_t> Steps;
  std::int32_t EnemyLife = 8;
  Image* MyImage = nullptr;

 private:
  std::int32_t kind_;
};

}  // namespace zoki
