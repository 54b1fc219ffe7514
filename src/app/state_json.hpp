// The game's state as one JSON object, for the headless driver's `print` and `expect`.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/ad_sdk/ad_sdk.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

using Json = nlohmann::ordered_json;

/// "time", "frame", "scene" (the active scene's name), "GameManager" (every integer, float and integer-array field), "prefs",
/// "objects" (every named scene object) and "walkers".
Json StateJson(const Engine& engine);
/// The same without the objects the advert SDK puts in the scene (its banner and full-screen
/// advert): the state of the game alone, as a replay reproduces it.
Json GameStateJson(const Engine& engine);

/// Adds "ads": every live advert object with its kind, unit and state.
void AddAdverts(Json& state, const ads::AdSdk& sdk);

/// j as JSON text on one line. Never throws: a string that is not UTF-8 (none should get in)
/// shows its bad bytes as U+FFFD.
std::string Dump(const Json& j);

/// The value at a dotted path such as `GameManager.EnemyActive[3]` or `objects.Gauge[0].active`,
/// or null when the path leads nowhere.
const Json* FindPath(const Json& root, const std::string& path);

}  // namespace zoki
