// Reading and writing the saved progress through the engine's preference store. Every write is
// persisted at once; a store that cannot be written logs why and the game goes on.
#pragma once

#include <cstdint>

#include "game/pref_keys.hpp"
#include "platform/engine/engine.hpp"
#include "platform/storage/pref_store.hpp"

namespace zoki::prefs {

inline std::int32_t Read(const Engine& engine, const IntKey& k) {
  return engine.prefs ? engine.prefs->GetInt(k.key, k.fallback) : k.fallback;
}
inline float Read(const Engine& engine, const FloatKey& k) {
  return engine.prefs ? engine.prefs->GetFloat(k.key, k.fallback) : k.fallback;
}
/// Writes the entry and persists the store.
inline void Write(Engine& engine, const IntKey& k, std::int32_t value) {
  if (!engine.prefs) return;
  engine.prefs->SetInt(k.key, value);
  engine.prefs->Save();
}
inline void Write(Engine& engine, const FloatKey& k, float value) {
  if (!engine.prefs) return;
  engine.prefs->SetFloat(k.key, value);
  engine.prefs->Save();
}

}  // namespace zoki::prefs
