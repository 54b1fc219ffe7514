/*
 * Holds typed entries in a map and moves them as one text between memory and a TextStorage. Load
 * empties the map, reads the text and has ParsePrefs rebuild it; Save turns the map into text with
 * FormatPrefs and passes that to Replace. Two flags carry what Load found over to Save: one blocks
 * saving, the other makes Save move the damaged text aside first. Getters and setters touch only
 * the map, so a change reaches the storage at the next Save.
 */
#include "platform/storage/pref_store.hpp"

#include <cmath>
#include <utility>

#include "platform/log.hpp"
#include "platform/storage/durable_file.hpp"

namespace zoki {

PrefStore::PrefStore(std::unique_ptr<TextStorage> storage) : storage_(std::move(storage)) {}

PrefStore::PrefStore(std::string filePath) : storage_(std::make_unique<DurableFile>(std::move(filePath))) {}

PrefStore::PrefStore() = default;
PrefStore::~PrefStore() = default;
PrefStore::PrefStore(PrefStore&&) noexcept = default;
PrefStore& PrefStore::operator=(PrefStore&&) noexcept = default;

const std::string& PrefStore::FilePath() const {
  // Static because the method returns a reference, and a local string would be gone once the call
  // returned.
  static const std::string kNone;
  return storage_ ? storage_->Name() : kNone;
}

PrefStore::LoadResult PrefStore::Load() {
  // Must come before the clear below: without a storage the map is the only copy of the entries.
  if (!storage_) return LoadResult::Loaded;
  entries_.clear();
  // Both flags describe the previous Load. If they stayed set, a text that has become readable
  // again would still block Save.
  unreadableOnDisk_ = false;
  damagedOnDisk_ = false;
  const std::string& where = storage_->Name();

  bool leftoverFailed = false;
  if (const std::string leftover = storage_->RemoveLeftovers(leftoverFailed); !leftover.empty()) {
    if (leftoverFailed) {
      LogWarning("prefs: " + leftover);
    } else {
      LogInfo("prefs: " + leftover);
    }
  }

  std::string text;
  std::string failure;
  const TextStorage::ReadOutcome outcome = storage_->Read(kPrefFileMaxBytes, text, failure);
  if (outcome == TextStorage::ReadOutcome::Missing) {
    LogInfo("prefs: no saved data at " + where + "; starting from defaults");
    return LoadResult::Missing;
  }
  if (outcome == TextStorage::ReadOutcome::Unreadable) {
    unreadableOnDisk_ = true;
    LogError("prefs: " + where + " exists but " + failure +
             "; starting from defaults, leaving the file untouched and saving nothing until it can be read");
    return LoadResult::Unreadable;
  }

  std::string damage;
  EntryMap parsed;
  if (outcome == TextStorage::ReadOutcome::TooLarge) {
    damage = "the file is larger than " + std::to_string(kPrefFileMaxBytes) + " bytes";
  } else if (ParsePrefs(text, parsed, damage)) {
    // The count in the log line is taken from entries_, since parsed has been moved from by then.
    entries_ = std::move(parsed);
    LogInfo("prefs: loaded " + std::to_string(entries_.size()) + " entries from " + where);
    return LoadResult::Loaded;
  }

  std::string keptAs;
  // Damaged and oversized texts both end up here. Once the text is moved aside, damagedOnDisk_
  // stays false and the next Save writes straight away.
  if (storage_->KeepAside(keptAs, failure)) {
    LogError("prefs: " + where + " is damaged (" + damage + "); kept it aside as " + keptAs +
             " and starting from defaults");
  } else {
    damagedOnDisk_ = true;
    LogError("prefs: " + where + " is damaged (" + damage + ") and could not be kept aside (" + failure +
             "); starting from defaults, and the next save keeps it aside first or does not save");
  }
  return LoadResult::Damaged;
}

bool PrefStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

std::int32_t PrefStore::GetInt(std::string_view key, std::int32_t fallback) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.type == Type::Int ? it->second.i : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.type == Type::Float ? it->second.f : fallback;
}

void PrefStore::SetInt(std::string_view key, std::int32_t value) {
  if (!IsValidKey(key)) {
    LogWarning("prefs: refused the key " + QuoteForLog(key) +
               ": keys are 1 to 64 letters, digits, '_', '.' or '-'");
    return;
  }
  // The whole entry is replaced, type included: SetInt("a", 3) over a float 0.5 leaves {Int, 3,
  // 0.0f}, and GetFloat("a", 1.0f) then returns 1.0f.
  const Entry entry{Type::Int, value, 0.0f};
  if (const auto it = entries_.find(key); it != entries_.end()) {
    it->second = entry;
  } else {
    entries_.emplace(std::string(key), entry);
  }
}

void PrefStore::SetFloat(std::string_view key, float value) {
  if (!IsValidKey(key)) {
    LogWarning("prefs: refused the key " + QuoteForLog(key) +
               ": keys are 1 to 64 letters, digits, '_', '.' or '-'");
    return;
  }
  // A NaN or infinity would be written as "nan" or "inf", which ParseFloat refuses, so one such
  // value would make the whole file count as damaged at the next Load.
  if (!std::isfinite(value)) {
    LogWarning("prefs: refused to store a value that is not a finite number under " + QuoteForLog(key));
    return;
  }
  const Entry entry{Type::Float, 0, value};
  if (const auto it = entries_.find(key); it != entries_.end()) {
    it->second = entry;
  } else {
    entries_.emplace(std::string(key), entry);
  }
}

void PrefStore::DeleteKey(std::string_view key) {
  if (const auto it = entries_.find(key); it != entries_.end()) entries_.erase(it);
}

// Needs a storage; Save checks for one before calling.
bool PrefStore::KeepDamagedAside() {
  std::string keptAs;
  std::string failure;
  if (!storage_->KeepAside(keptAs, failure)) {
    LogError("prefs: not saving to " + storage_->Name() + ": the damaged file there still could not be kept aside (" +
             failure + ")");
    return false;
  }
  // Cleared only after the move succeeded, so a failed attempt is repeated by the next Save.
  damagedOnDisk_ = false;
  LogInfo("prefs: kept the damaged " + storage_->Name() + " aside as " + keptAs);
  return true;
}

bool PrefStore::Save() {
  if (!storage_) return true;
  const std::string& where = storage_->Name();
  if (unreadableOnDisk_) {
    LogError("prefs: not saving to " + where +
             ": it could not be read at start, and replacing it could lose the progress it holds");
    return false;
  }
  if (damagedOnDisk_ && !KeepDamagedAside()) return false;
  std::string failure;
  switch (storage_->Replace(FormatPrefs(entries_), failure)) {
    case TextStorage::WriteOutcome::Written:
      return true;
    case TextStorage::WriteOutcome::WrittenNotDurable:
      LogError("prefs: wrote " + where + " but " + failure + "; the save may not survive a power cut");
      return false;
    case TextStorage::WriteOutcome::Failed:
      break;
  }
  LogError("prefs: cannot save to " + where + ": " + failure);
  return false;
}

}  // namespace zoki
