// The game scene on a preference store backed by a file of its own, so that a test can tell an
// entry that was persisted from one that was only set; every cue is recorded with its volume.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "game/game_fixture.hpp"
#include "platform/log.hpp"

namespace zoki::testing {

/// A colour of the highlight tint: white with this alpha.
inline Color White(int alpha) { return Color32(255, 255, 255, alpha); }

/// Readable, exact forms for comparisons: channels in 8-bit steps, and coordinates with the nine
/// significant digits that tell any two floats apart.
inline std::string Rgba(const Color& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%.1f, %.1f, %.1f, %.1f)", static_cast<double>(c.r * 255.0f),
                static_cast<double>(c.g * 255.0f), static_cast<double>(c.b * 255.0f), static_cast<double>(c.a * 255.0f));
  return buf;
}
inline std::string Xyz(const Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.9g, %.9g, %.9g)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}

class MenuTest : public GameTest {
 protected:
  MenuTest() : dir_(MakeDir()), store((dir_ / "prefs.txt").string()) { UseStore(store); }
  ~MenuTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static constexpr std::int32_t kAbsent = -12345;

  /// The entry as a fresh read of the file finds it: what was persisted, not only set.
  std::int32_t Persisted(std::string_view key) const { return Reread().GetInt(key, kAbsent); }
  float PersistedFloat(std::string_view key) const { return Reread().GetFloat(key, -1.0f); }
  /// Removes the file, so that a test sees whether the next operation persists again.
  void ForgetPersisted() {
    std::error_code ec;
    std::filesystem::remove(store.FilePath(), ec);
  }
  void ClearCues() {
    cues.clear();
    volumes.clear();
  }
  /// Loads the scene and leaves the title.
  void LoadToStartScreen() {
    Load();
    LeaveTitle();
    ClearCues();
  }

  std::filesystem::path dir_;
  PrefStore store;

 private:
  PrefStore Reread() const {
    LogCapture quiet;  // the store's own report of what it loaded
    PrefStore disk(store.FilePath());
    disk.Load();
    return disk;
  }
  static std::filesystem::path MakeDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zoki-menus-") + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(static_cast<long>(::getpid()));
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
  }
};

}  // namespace zoki::testing
