// The game scene's builder: the game manager and the sound player first (so the beat clock steps
// before anything else looks at it in a frame), the camera, the sprites the game manager swaps
// in, then each screen from its own builder (game_screens.hpp), back to front.
#include "scenes/game_scene.hpp"

#include <string>

#include "game/game_manager.hpp"
#include "platform/log.hpp"
#include "scenes/game_screens.hpp"
#include "scenes/scene_builder.hpp"
#include "sound/sound_manager.hpp"
#include "ui/camera_aspect.hpp"
#include "ui/screen_layout.hpp"

namespace zoki {

namespace screens {

GameObject& MainCamera(SceneBuilder& b) {
  GameObject& camObj = b.Obj("Main Camera", nullptr);
  Camera& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = layout::kViewH / 2.0f;
  b.scene().mainCamera = &cam;
  // The design is 16:9 landscape: a narrower screen widens the view to keep the whole width.
  CameraAspect& aspect = camObj.AddComponent<CameraAspect>();
  aspect.camera = &cam;
  aspect.baseWidth = 16.0f;
  aspect.baseHeight = 9.0f;
  // After that, the screen layout: the same fit after a resize, wide and portrait screens.
  ScreenLayout& screen = camObj.AddComponent<ScreenLayout>();
  screen.camera = &cam;
  screen.baseSize = layout::kViewH / 2.0f;
  b.screen = &screen;
  return camObj;
}

}  // namespace screens

namespace {

using namespace layout;

// Sprites the game manager swaps in, named after its fields, at the size they are shown.
void SwappedSprites(SceneBuilder& b, GameManager& gm) {
  gm.Title2Sprite = b.SpriteOf("Title2Sprite", kViewW, kViewH);
  gm.ZokiGameover = b.SpriteOf("ZokiGameover", kCell, kCell);
  gm.ZokiR = b.SpriteOf("ZokiR", kCell, kCell);
  gm.ZokiRGameover = b.SpriteOf("ZokiRGameover", kCell, kCell);
  gm.Easy_Lock = b.SpriteOf("Easy_Lock", kDifficultyW, kChoiceH);
  gm.Normal_Lock = b.SpriteOf("Normal_Lock", kDifficultyW, kChoiceH);
  gm.Hard_Lock = b.SpriteOf("Hard_Lock", kDifficultyW, kChoiceH);
  gm.Easy_Ad = b.SpriteOf("Easy_Ad", kDifficultyW, kChoiceH);
  gm.Normal_Ad = b.SpriteOf("Normal_Ad", kDifficultyW, kChoiceH);
  gm.Hard_Ad = b.SpriteOf("Hard_Ad", kDifficultyW, kChoiceH);
  gm.EasySprite = b.SpriteOf("EasySprite", kDifficultyW, kChoiceH);
  gm.NormalSprite = b.SpriteOf("NormalSprite", kDifficultyW, kChoiceH);
  gm.HardSprite = b.SpriteOf("HardSprite", kDifficultyW, kChoiceH);
  gm.BPM140_Lock = b.SpriteOf("BPM140_Lock", kTempoW, kChoiceH);
  gm.BPM180_Lock = b.SpriteOf("BPM180_Lock", kTempoW, kChoiceH);
  gm.BPM140_Ad = b.SpriteOf("BPM140_Ad", kTempoW, kChoiceH);
  gm.BPM180_Ad = b.SpriteOf("BPM180_Ad", kTempoW, kChoiceH);
  gm.BPM140Sprite = b.SpriteOf("BPM140Sprite", kTempoW, kChoiceH);
  gm.BPM180Sprite = b.SpriteOf("BPM180Sprite", kTempoW, kChoiceH);
  gm.Loading1 = b.SpriteOf("Loading1", kViewW, kViewH);
  gm.Loading2 = b.SpriteOf("Loading2", kViewW, kViewH);
  gm.GridSprite.clear();
  for (int d = 0; d < 3; ++d) gm.GridSprite.push_back(b.SpriteOf("GridSprite[" + std::to_string(d) + "]", 8, 5));
  gm.GaugeSprite.clear();
  for (int k = 0; k <= 10; ++k) gm.GaugeSprite.push_back(b.SpriteOf("GaugeSprite[" + std::to_string(k) + "]", 0.8f, 0.8f));
}

}  // namespace

bool BuildGameScene(Scene& scene, const Services& services, const GameSettings& settings) {
  if (!services.Complete()) {
    LogError("the game scene needs every service; the program left some out");
    return false;
  }
  SceneBuilder b(scene);

  // The game manager comes first, so the beat clock steps before anything else looks at it.
  GameObject& gmObj = b.Obj("GameManager", nullptr);
  GameManager& gm = gmObj.AddComponent<GameManager>();
  SoundManager& sm = gmObj.AddComponent<SoundManager>();
  sm.GameManagerScript = &gm;
  gm.SoundManagerScript = &sm;
  gm.settings = &settings;

  GameObject& camera = screens::MainCamera(b);
  b.screen->handLayout = &gm.Control;
  gm.Sound = &b.Obj("Sound", nullptr);
  SwappedSprites(b, gm);
  gm.EnemyActive.assign(10, 0);

  GameObject& canvas = b.Obj("Canvas", nullptr);
  gm.Canvas = &canvas;
  b.Cover(b.Img(b.Obj("StageBackground", &canvas), "StageBackground", kBackdropW, kBackdropH), true);

  screens::PlayArea(b, gm, canvas);
  screens::TopLabels(b, gm, canvas);
  GameObject& start = screens::StartScreen(b, gm, canvas);
  screens::Arrows(b, gm, canvas);
  screens::Result(b, gm, canvas);
  screens::Title(b, gm, canvas);
  screens::Panels(b, gm, canvas);
  screens::LoadingCover(b, gm, canvas);
  screens::Adverts(b, gm, sm, start, settings);
  screens::Sharing(b, settings);
  screens::TapArrows(b, gm, camera);
  screens::AccountsAndRanking(b, gm);
  return true;
}

}  // namespace zoki
