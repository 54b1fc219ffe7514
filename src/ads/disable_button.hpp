// DisableButton hides a button at start-up and shows or hides it again at each MenuOpen.
#pragma once

#include "platform/engine/engine.hpp"

namespace zoki {

class DisableButton final : public ComponentOf<DisableButton> {
 public:
  const char* TypeName() const override { return "DisableButton"; }
  void Describe(Inspector& ins) override { ins.Op("MenuOpen", [this] { MenuOpen(); }); }
  void Start() override {
    if (disableAdsButton) disableAdsButton->gameObject().SetActive(false);
  }
  void MenuOpen() {
    if (!disableAdsButton) return;
    disableAdsButton->gameObject().SetActive(!check);
    check = !check;
  }
  Button* disableAdsButton = nullptr;
  bool check = false;
};

}  // namespace zoki
