// Reading and writing the saved progress through the program's preference store. Write is the one
// way the game changes saved progress: every write is persisted at once; a store that cannot be
// written logs why and the game goes on.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/pref_keys.hpp"
#include "platform/engine/engine.hpp"
#include "platform/storage/pref_store.hpp"

namespace zoki::prefs {

inline std::int32_t Read(const Engine& engine, const IntKey& k) {
  return engine.services().prefs->GetInt(k.key, k.fallback);
}
inline float Read(const Engine& engine, const FloatKey& k) {
  return engine.services().prefs->GetFloat(k.key, k.fallback);
}

/// Writes the entry and persists the store.
inline void Write(const Engine& engine, const IntKey& k, std::int32_t value) {
  PrefStore& store = *engine.services().prefs;
  store.SetInt(k.key, value);
  store.Save();
}
inline void Write(const Engine& engine, const FloatKey& k, float value) {
  PrefStore& store = *engine.services().prefs;
  store.SetFloat(k.key, value);
  store.Save();
}

struct IntEntry {
  const IntKey& key;
  std::int32_t value;
};
/// Writes several entries and persists the store once.
inline void Write(const Engine& engine, std::initializer_list<IntEntry> entries) {
  PrefStore& store = *engine.services().prefs;
  for (const IntEntry& e : entries) store.SetInt(e.key.key, e.value);
  store.Save();
}

}  // namespace zoki::prefs
