/*
 * Builds the test provider's adverts as ordinary objects of the active scene and takes them down
 * again. Present creates a banner strip or a full-screen overlay, Countdown rewrites one line of
 * text in the overlay, Dismiss destroys it, and FitToScreen lays out whatever is up from the
 * camera's current view. No object pointer is kept between calls: the overlay is looked up through
 * Live each time, so nothing dangles after a scene change. Only the banner's requested size and
 * edge are remembered, for the refit.
 */
#include "platform/ad_sdk/scene_presenter.hpp"

#include <cmath>

namespace zoki::ads {

namespace {

GameObject& Child(Scene& s, GameObject& parent, const char* name, Vec3 at) {
  GameObject& o = s.CreateObject(name, &parent);
  o.SetLocalPosition(at);
  return o;
}

Text& Label(GameObject& o, const std::string& text, float size, float w) {
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.width = w;
  t.height = size * 1.4f;
  t.raycastTarget = false;
  return t;
}

}  // namespace

// Interstitial and rewarded adverts share one object name, so asking for either finds whichever
// full-screen advert is up. An object already marked destroyed counts as gone.
GameObject* ScenePresenter::Live(Kind kind) const {
  Scene* s = engine_.activeScene();
  if (!s) return nullptr;
  GameObject* o = s->Find(kind == Kind::Banner ? kBannerName : kFullName);
  return o && !o->destroyed() ? o : nullptr;
}

// Half extents of the camera's view in world units. Width follows from the aspect ratio: an
// orthographic size of 5 on a 1280 by 720 screen gives halfH 5 and halfW about 8.89. The caller
// must have checked mainCamera.
ScenePresenter::View ScenePresenter::ViewOf(const Scene& s) const {
  const float halfH = s.mainCamera->orthographicSize;
  return {halfH * engine_.screenWidth / std::max(1.0f, engine_.screenHeight), halfH, s.mainCamera->gameObject().position()};
}

void ScenePresenter::FitToScreen() {
  Scene* s = engine_.activeScene();
  if (!s || !s->mainCamera) return;
  const View v = ViewOf(*s);
  if (GameObject* banner = Live(Kind::Banner)) {
    Image* img = banner->GetComponent<Image>();
    if (img && bannerW_ > 0) {
      // The view's full height stands for 720 units. With halfH 5 a unit is about 0.0139, so a
      // banner 50 units high becomes about 0.69 tall. Present uses the same formula, and the two
      // must stay in step.
      const float unit = 2.0f * v.halfH / 720.0f;
      img->width = static_cast<float>(bannerW_) * unit;
      img->height = static_cast<float>(bannerH_) * unit;
      // The position is the banner's middle, so it moves half a height inwards for its outer side
      // to touch the screen edge.
      const float y = bannerTop_ ? v.centre.y + v.halfH - img->height * 0.5f : v.centre.y - v.halfH + img->height * 0.5f;
      banner->SetLocalPosition({v.centre.x, y, 0.0f});
      for (GameObject* c : banner->children()) {
        if (auto* t = c->GetComponent<Text>()) {
          t->fontSize = img->height * 0.4f;
          t->width = img->width;
          t->height = img->height;
        }
      }
    }
  }
  if (GameObject* root = Live(Kind::Interstitial)) {
    root->SetLocalPosition({v.centre.x, v.centre.y, 0.0f});
    if (auto* shade = root->GetComponent<Image>()) {
      shade->width = 2.0f * v.halfW + 0.1f;
      shade->height = 2.0f * v.halfH + 0.1f;
    }
    for (GameObject* c : root->children()) {
      // Children are placed relative to the root, which sits at the view's centre, so the corner
      // offset leaves the centre out.
      if (c->name() == "AdCloseButton") c->SetLocalPosition({v.halfW - 0.8f, v.halfH - 0.8f, 0.0f});
      if (auto* t = c->GetComponent<Text>()) t->width = 2.0f * v.halfW;
    }
  }
}

void ScenePresenter::Present(const Presentation& p) {
  Scene* s = engine_.activeScene();
  if (!s || !s->mainCamera) return;
  SpriteSet& sprites = engine_.sprites;
  const View view = ViewOf(*s);
  const float halfH = view.halfH;
  const float halfW = view.halfW;
  const Vec3 centre = view.centre;

  if (p.kind == Kind::Banner) {
    // A banner already up wins: returning before the fields are set keeps them describing the one
    // on screen.
    if (Live(Kind::Banner)) return;
    bannerW_ = p.bannerWidth;
    bannerH_ = p.bannerHeight;
    bannerTop_ = p.position == BannerPosition::Top;
    // 320 × 50 in the SDK's units, which are pixels of a 720-pixel-high design screen.
    const float unit = 2.0f * halfH / 720.0f;
    const float w = static_cast<float>(p.bannerWidth) * unit;
    const float h = static_cast<float>(p.bannerHeight) * unit;
    const float y = p.position == BannerPosition::Top ? centre.y + halfH - h * 0.5f : centre.y - halfH + h * 0.5f;
    GameObject& banner = s->CreateObject(kBannerName);
    banner.SetLocalPosition({centre.x, y, 0.0f});
    Image& img = banner.AddComponent<Image>();
    img.sprite = nullptr;  // a plain panel of its colour
    img.width = w;
    img.height = h;
    img.color = Color32(245, 245, 245, 255);
    img.raycastTarget = true;
    // It says what it is, a test advert of the SDK's size; the unit identifier is for the log, not
    // for the player.
    const std::string size = std::to_string(p.bannerWidth) + "\u00d7" + std::to_string(p.bannerHeight);
    Text& t = Label(Child(*s, banner, "AdBannerText", {0.0f, 0.0f, 0.0f}), "TEST AD " + size, h * 0.4f, w);
    t.height = h;
    t.color = Color32(20, 20, 30, 255);
    return;
  }

  if (Live(Kind::Interstitial)) return;
  GameObject& root = s->CreateObject(kFullName);
  root.SetLocalPosition({centre.x, centre.y, 0.0f});
  Image& shade = root.AddComponent<Image>();
  shade.sprite = nullptr;  // a plain rectangle of its colour
  shade.width = 2.0f * halfW + 0.1f;
  shade.height = 2.0f * halfH + 0.1f;
  shade.color = Color32(14, 12, 28, 240);
  shade.raycastTarget = true;  // nothing behind the advert can be pressed
  Label(Child(*s, root, "AdTitle", {0.0f, 1.6f, 0.0f}), p.kind == Kind::Rewarded ? "TEST REWARDED ADVERT" : "TEST ADVERT",
        0.8f, 2.0f * halfW);
  Label(Child(*s, root, "AdUnit", {0.0f, 0.4f, 0.0f}), p.unitId, 0.35f, 2.0f * halfW);
  // The line starts empty and stays so until the first Countdown call, which finds it by this
  // name.
  if (p.kind == Kind::Rewarded) Label(Child(*s, root, "AdCountdown", {0.0f, -1.0f, 0.0f}), "", 0.55f, 2.0f * halfW);
  GameObject& close = Child(*s, root, "AdCloseButton", {halfW - 0.8f, halfH - 0.8f, 0.0f});
  Image& x = close.AddComponent<Image>();
  x.sprite = sprites.Get("CloseButtonSprite", 0.8f, 0.8f);
  x.width = 0.9f;
  x.height = 0.9f;
  x.raycastTarget = true;
  Button& b = close.AddComponent<Button>();
  // The button holds the SDK's address rather than this presenter's, so the SDK must outlive the
  // button.
  AdSdk* sdk = &sdk_;
  b.onClick.push_back([sdk] { sdk->CloseShown(); });
  b.boundNames.emplace_back("AdSdk.CloseShown");
}

void ScenePresenter::Countdown(double secondsLeft, bool earned) {
  GameObject* root = Live(Kind::Interstitial);
  if (!root) return;
  for (GameObject* c : root->children()) {
    if (c->name() != "AdCountdown") continue;
    if (auto* t = c->GetComponent<Text>()) {
      // Rounding up shows 4.2 seconds as 5 and keeps 1 on screen until the time has run out.
      t->text = earned ? "REWARD EARNED - CLOSE TO COLLECT"
                       : "REWARD IN " + std::to_string(static_cast<int>(std::ceil(secondsLeft)));
    }
  }
}

void ScenePresenter::Dismiss(Kind kind) {
  // A non-null result from Live implies an active scene, so the pointer needs no check of its own.
  if (GameObject* o = Live(kind)) engine_.activeScene()->Destroy(*o);
}

}  // namespace zoki::ads
