// The settings and credits panels, the test sounds, and the credits' web links.
#include "game/game_manager.hpp"
#include "game/saved_progress.hpp"
#include "platform/log.hpp"
#include "platform/services/services.hpp"
#include "platform/web/open_url.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

// The panel may be unset, but SoundManagerScript is used without a check, so it must be wired
// before any button here is pressed.
void GameManager::SettingPushTrue() {
  if (SettingPanel) SettingPanel->SetActive(true);
  SoundManagerScript->SEPlay(cue::Accept);
}

void GameManager::SettingPushFalse() {
  if (SettingPanel) SettingPanel->SetActive(false);
  // Closing the panel is what saves the volume the slider set.
  SavedVolume = AudioVolume;
  // The field and the stored value change together, because SoundSlider::Start shows SavedVolume,
  // not the stored one.
  prefs::Write(engine(), prefs::kSavedVolume, AudioVolume);
  SoundManagerScript->SEPlay(cue::Refuse);
}

void GameManager::CreditPushTrue() {
  if (CreditPanel) CreditPanel->SetActive(true);
  SoundManagerScript->SEPlay(cue::Accept);
}

// Unlike closing the settings panel, this saves nothing.
void GameManager::CreditPushFalse() {
  if (CreditPanel) CreditPanel->SetActive(false);
  SoundManagerScript->SEPlay(cue::Refuse);
}

void GameManager::TestVolume() { SoundManagerScript->SEPlay(cue::Bass); }
void GameManager::PlayCymbal() { SoundManagerScript->SEPlay(cue::Accept); }

// Draws from 1 and subtracts 1 to get an offset: with four cues, r = 3 plays the third. The list
// must not be empty, since the drawn entry is read unchecked.
void GameManager::PlayOneOf(std::initializer_list<std::int32_t> cues) {
  const std::int32_t r = engine().random.Range(1, static_cast<std::int32_t>(cues.size()));
  SoundManagerScript->SEPlay(*(cues.begin() + (r - 1)));
}

void GameManager::Open_Voice() { PlayOneOf({cue::Voice1, cue::Voice2, cue::Voice3, cue::Voice4}); }
void GameManager::TavrinButton() {
  PlayOneOf({cue::Voice1, cue::Voice2, cue::Voice3, cue::Voice4, cue::TitleVoice, cue::MilestoneVoice});
}
void GameManager::BraskoButton() { PlayOneOf({cue::Hit, cue::Milestone}); }
void GameManager::ZokiButton() { PlayOneOf({cue::VerticalMove, cue::HorizontalMove}); }

void GameManager::OpenLink(const std::string& url) {
  // Only web addresses leave the game, whatever the settings file says.
  if (!web::IsWebAddress(url)) {
    // The address is quoted for the log, and the press ends here with no sound or message to the
    // player.
    LogWarning("not opening " + QuoteForLog(url) + ": only http and https addresses are opened");
    return;
  }
  services().urls->Open(url);
}

// Without settings, a temporary GameSettings supplies its default address. The string lives until
// OpenLink returns, so passing it by reference holds for that call. The other link buttons work
// the same way.
void GameManager::URL_Tavrin() { OpenLink(settings ? settings->urlTavrin : GameSettings{}.urlTavrin); }
void GameManager::URL_Sorvel() { OpenLink(settings ? settings->urlSorvel : GameSettings{}.urlSorvel); }
void GameManager::URL_Fennic() { OpenLink(settings ? settings->urlFennic : GameSettings{}.urlFennic); }
void GameManager::URL_Lumdor() { OpenLink(settings ? settings->urlLumdor : GameSettings{}.urlLumdor); }
void GameManager::URL_Orvane() { OpenLink(settings ? settings->urlOrvane : GameSettings{}.urlOrvane); }
void GameManager::OpenStorePage() { OpenLink(settings ? settings->urlStore : GameSettings{}.urlStore); }
void GameManager::URL_PrivacyPolicy() {
  OpenLink(settings ? settings->urlPrivacyPolicy : GameSettings{}.urlPrivacyPolicy);
}

}  // namespace zoki
