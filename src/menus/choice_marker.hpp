// ChoiceMarker: brackets around the chosen difficulty or start tempo, so that the choice reads
// at a glance beside unlockable choices (which are drawn as opaque as the chosen one). It follows
// the chosen button wherever the hand layout and the screen put it, and takes none of its presses.
#pragma once

#include "platform/engine/engine.hpp"

namespace zoki {

class GameManager;

class ChoiceMarker final : public Behaviour<ChoiceMarker> {
 public:
  const char* TypeName() const override { return "ChoiceMarker"; }
  enum class Row { Difficulty, Tempo };
  void Start() override { Update(); }
  void Update() override;

  GameManager* GameManagerScript = nullptr;
  Row row = Row::Difficulty;
  Image* image = nullptr;  // the brackets, on this object
};

}  // namespace zoki
