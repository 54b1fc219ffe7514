/*
 * Ties the slider to the manager's live volume while the component is enabled, by a listener added
 * on enable and cleared on disable.
 */
#include "menus/sound_slider.hpp"

namespace zoki {

void SoundSlider::Awake() { m_Slider = gameObject().GetComponent<Slider>(); }

void SoundSlider::OnEnable() {
  if (!m_Slider || !GameManagerScript) return;
  // Set before the listener is added, so this write cannot reach it.
  m_Slider->SetValue(GameManagerScript->AudioVolume);
  GameManager* gm = GameManagerScript;
  m_Slider->onValueChanged.push_back([gm](float v) { gm->AudioVolume = v; });
}

void SoundSlider::Start() {
  if (m_Slider && GameManagerScript) m_Slider->SetValue(GameManagerScript->SavedVolume);
}

void SoundSlider::OnDisable() {
  if (m_Slider) m_Slider->onValueChanged.clear();
}

}  // namespace zoki
