// AccountButtons: from the settings panel to the account screens, and back.
#include "accounts/accounts.hpp"
#include "game/game_manager.hpp"
#include "game/saved_progress.hpp"
#include "platform/services/services.hpp"
#include "scenes/game_scene.hpp"
#include "sound/cues.hpp"
#include "sound/sound_manager.hpp"

namespace zoki {

void AccountButtons::Describe(Inspector& ins) {
  ins.Ref("GameManagerScript", GameManagerScript);
  ins.Op("OpenAccount", [this] { OpenAccount(); });
  ins.Op("BackToGame", [this] { BackToGame(); });
}

void AccountButtons::OpenAccount() {
  if (GameManager* gm = GameManagerScript) {
    // Leaving the scene from the settings panel keeps the volume the slider set.
    gm->SavedVolume = gm->AudioVolume;
    prefs::Write(engine(), prefs::kSavedVolume, gm->AudioVolume);
    if (gm->SoundManagerScript) gm->SoundManagerScript->SEPlay(cue::Accept);
  }
  engine().LoadScene(services().backend->CurrentUser() ? kLogOutSceneName : kLoginSceneName);
}

void AccountButtons::BackToGame() { engine().LoadScene(kGameSceneName); }

}  // namespace zoki
