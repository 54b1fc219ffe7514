/*
 * Builds a JSON snapshot of the running engine and finds values in it by dotted path. StateJson
 * and GameStateJson share one builder, State, and differ only in whether objects under the advert
 * roots are left out. State reads the scene, user, game manager and preferences, then walks the
 * scene's objects once to fill both "objects" and "walkers". AddAdverts extends a finished
 * snapshot, and FindPath returns a pointer into one, valid only while that snapshot stays
 * unchanged.
 */
#include "app/state_json.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>

#include "board/enemy.hpp"
#include "game/game_manager.hpp"
#include "platform/ad_sdk/scene_presenter.hpp"
#include "platform/backend_sdk/backend.hpp"
#include "platform/storage/pref_store.hpp"

namespace zoki {

namespace {

// Reads a component's numeric fields into a JSON object.
class FieldWriter final : public Inspector {
 public:
  explicit FieldWriter(Json& out) : out_(out) {}
  void Int(const char* name, std::int32_t& v) override { out_[name] = v; }
  void Float(const char* name, float& v) override { out_[name] = static_cast<double>(v); }
  void IntArray(const char* name, std::vector<std::int32_t>& v) override { out_[name] = v; }

 private:
  // Not owned: the object handed in must outlive the writer.
  Json& out_;
};

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. "é" is C3
// A9: C3 adds a dot, A9 does not, so it shows as one.
std::string Dots(const std::string& utf8) {
  std::string dots;
  for (char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0u) != 0x80u) dots += "\u2022";
  }
  return dots;
}

Json Vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

Json Rgba(const Color& c) {
  auto ch = [](float f) { return std::round(static_cast<double>(f) * 255.0 * 1000.0) / 1000.0; };
  return Json::array({ch(c.r), ch(c.g), ch(c.b), ch(c.a)});
}

}  // namespace

namespace {

// Climbs to the topmost parent before comparing names, so everything nested inside an advert
// counts as part of it. An object without a parent is its own root.
bool ShownByAdverts(const GameObject& o) {
  const GameObject* root = &o;
  while (root->parent()) root = root->parent();
  return root->name() == ads::ScenePresenter::kFullName || root->name() == ads::ScenePresenter::kBannerName;
}

Json State(const Engine& engine, bool withAdverts);

}  // namespace

Json StateJson(const Engine& engine) { return State(engine, true); }
Json GameStateJson(const Engine& engine) { return State(engine, false); }

namespace {

// The same top-level keys are written whatever is there: without a scene, "scene" is null and
// "GameManager", "objects" and "walkers" are empty.
Json State(const Engine& engine, bool withAdverts) {
  Json state = Json::object();
  state["time"] = engine.time.time;
  state["frame"] = engine.time.frameCount;
  const Scene* scene = engine.activeScene();
  state["scene"] = scene ? Json(scene->name()) : Json(nullptr);
  const backend::User* user = engine.services().backend ? engine.services().backend->CurrentUser() : nullptr;
  state["user"] = user ? Json(user->username) : Json(nullptr);

  Json gmJson = Json::object();
  if (scene) {
    if (GameObject* gmObj = scene->Find("GameManager")) {
      if (auto* gm = gmObj->GetComponent<GameManager>()) {
        FieldWriter writer(gmJson);
        // Describe hands its fields to the writer, which stores them in gmJson, so this has to
        // come before gmJson is moved into the state.
        gm->Describe(writer);
      }
    }
  }
  state["GameManager"] = std::move(gmJson);

  // An ordered object finds a key by looking at every key before it: members whose keys are known
  // to be new are appended, so a large store costs in proportion to its size.
  Json prefs = Json::object();
  if (const PrefStore* store = engine.services().prefs) {
    auto& members = prefs.get_ref<Json::object_t&>();
    members.reserve(store->Entries().size());
    for (const auto& [key, entry] : store->Entries()) {  // unique keys, in order
      members.emplace_back(key, entry.type == PrefStore::Type::Int ? Json(entry.i) : Json(static_cast<double>(entry.f)));
    }
  }
  state["prefs"] = std::move(prefs);

  Json objects = Json::object();
  Json walkers = Json::array();
  if (scene) {
    std::unordered_set<std::string_view> named;  // the first object of each name is shown
    for (GameObject* o : scene->objects()) {
      if (!withAdverts && ShownByAdverts(*o)) continue;
      // An empty name is never inserted, and a repeated one fails the insert, so each key appended
      // to "objects" below is new. Objects skipped here still reach the Enemy check.
      if (!o->name().empty() && named.insert(o->name()).second) {
        Json j = Json::object();
        j["active"] = o->activeInHierarchy();
        j["position"] = Vec(o->position());
        j["rotation"] = Vec(o->localRotation());
        if (const auto* img = o->GetComponent<Image>()) {
          if (img->sprite) j["sprite"] = img->sprite->name;
          j["color"] = Rgba(img->color);
          j["fill"] = static_cast<double>(img->fillAmount);
        }
        if (const auto* txt = o->GetComponent<Text>()) {
          // On an object with both, the image's colour stands and the text's is not shown.
          if (!o->GetComponent<Image>()) j["color"] = Rgba(txt->color);
          j["text"] = txt->text;
        }
        // Comes after the Text block so that an input field's own content replaces "text" when the
        // object has both.
        if (const auto* field = o->GetComponent<InputField>()) {
          // A password field shows one dot per character, never what was typed.
          j["text"] = field->password ? Dots(field->text) : field->text;
          j["focused"] = field->focused;
        }
        objects.get_ref<Json::object_t&>().emplace_back(o->name(), std::move(j));
      }
      // Outside the name check on purpose: walkers that share a name, or have none, are all
      // listed.
      if (const auto* e = o->GetComponent<Enemy>()) {
        // Each inner pair begins with a string, so the JSON library makes an object of the braces,
        // not an array. "alpha" uses the same 0..255 scale as Rgba and is 0 when there is no
        // image.
        walkers.push_back({{"kind", e->kind()},
                           {"EnemyPosition", e->EnemyPosition},
                           {"EnemyBeatFlag", e->EnemyBeatFlag},
                           {"EnemyLife", e->EnemyLife},
                           {"alpha", e->MyImage ? std::round(static_cast<double>(e->MyImage->color.a) * 255.0 * 1000.0) / 1000.0 : 0.0}});
      }
    }
  }
  state["objects"] = std::move(objects);
  state["walkers"] = std::move(walkers);
  return state;
}

}  // namespace

void AddAdverts(Json& state, const ads::AdSdk& sdk) {
  Json list = Json::array();
  for (const ads::AdInfo& a : sdk.Adverts()) {
    list.push_back({{"kind", ads::KindName(a.kind)}, {"unit", a.unitId}, {"state", ads::StateName(a.state)}});
  }
  state["ads"] = std::move(list);
}

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Walks one dot-separated segment at a time. An empty path, a doubled dot or a trailing one
// produces an empty segment and so null; the loop's <= is what lets the segment after a trailing
// dot be seen.
const Json* FindPath(const Json& root, const std::string& path) {
  const Json* at = &root;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t dot = path.find('.', pos);
    if (dot == std::string::npos) dot = path.size();
    std::string segment = path.substr(pos, dot - pos);
    pos = dot + 1;
    if (segment.empty()) return nullptr;
    // A key may itself end in "[i]" (the object "Gauge[0]"): try the whole segment first.
    if (at->is_object() && at->contains(segment)) {
      at = &(*at)[segment];
    } else {
      std::string key = segment;
      std::vector<std::size_t> indexes;
      // Peels indexes off the right end and puts each in front, so "A[1][2]" leaves key "A" and
      // indexes 1, 2 in reading order.
      while (!key.empty() && key.back() == ']') {
        const std::size_t open = key.rfind('[');
        if (open == std::string::npos) return nullptr;
        const std::string digits = key.substr(open + 1, key.size() - open - 2);
        // Only plain digits pass, so "[]" and "[-1]" lead nowhere. At most nine of them keeps
        // stoul from throwing on overflow.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return nullptr;
        indexes.insert(indexes.begin(), static_cast<std::size_t>(std::stoul(digits)));
        key.erase(open);
      }
      // A segment that is only an index, such as "[2]", leaves no key and applies to the current
      // value itself.
      if (!key.empty()) {
        // The key must be known to exist first: operator[] on a const object cannot add a missing
        // one.
        if (!at->is_object() || !at->contains(key)) return nullptr;
        at = &(*at)[key];
      }
      for (std::size_t i : indexes) {
        if (!at->is_array() || i >= at->size()) return nullptr;
        at = &(*at)[i];
      }
    }
    if (dot == path.size()) break;
  }
  return at;
}

}  // namespace zoki
