// ResultPanel: the result screen's panel. When a run's result is known it shows the tempo
// reached, the difficulty, the best score of that difficulty and, when this run raised it, the
// "NEW BEST" mark.
#pragma once

#include <cstdint>

#include "platform/engine/engine.hpp"

namespace zoki {

class ResultPanel final : public ComponentOf<ResultPanel> {
 public:
  const char* TypeName() const override { return "ResultPanel"; }
  void Describe(Inspector& ins) override {
    ins.Ref("TempoText", TempoText);
    ins.Ref("DifficultyText", DifficultyText);
    ins.Ref("BestText", BestText);
    ins.Ref("NewBestText", NewBestText);
  }

  /// `result` reached on `difficulty` (0..2), whose best is now `best`; `raised`: this run set it.
  void Show(std::int32_t result, std::int32_t difficulty, std::int32_t best, bool raised);

  Text* TempoText = nullptr;
  Text* DifficultyText = nullptr;
  Text* BestText = nullptr;
  Text* NewBestText = nullptr;
};

}  // namespace zoki
