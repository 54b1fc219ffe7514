#include "app/options.hpp"

#include <cstdlib>
#include <filesystem>

namespace zoki {

namespace {
bool ParseU64(const std::string& s, std::uint64_t& out) {
  if (s.empty() || s.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}
}  // namespace

std::string Usage() {
  return "usage: zoki [--data-dir DIR] [--seed N] [--bank FILE] [--assets DIR]\n"
         "       zoki --headless --script FILE [--data-dir DIR] [--seed N] [--audio-out FILE.wav] [--bank FILE]\n"
         "       zoki --headless --demo      (a few bars of a run, printing the cues)\n"
         "A script FILE of - reads standard input; docs/headless.md lists the commands.\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--audio-out") {
      if (!value(o.audioOut)) return std::nullopt;
    } else if (a == "--bank") {
      if (!value(o.bank)) return std::nullopt;
    } else if (a == "--assets") {
      if (!value(o.assetDir)) return std::nullopt;
    } else if (a == "--seed") {
      std::uint64_t seed = 0;
      if (!value(v)) return std::nullopt;
      if (!ParseU64(v, seed)) {
        error = "--seed needs a whole number, not \"" + v + "\"";
        return std::nullopt;
      }
      o.seed = seed;
    } else {
      error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (o.headless && o.script.empty() && !o.demo && !o.help) {
    error = "--headless needs --script FILE (or --demo)";
    return std::nullopt;
  }
  return o;
}

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zoki";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zoki";
  return "zoki-data";
}

std::string FindAssetDir(const std::string& option, const std::string& argv0) {
  namespace fs = std::filesystem;
  if (!option.empty()) return option;
  std::error_code ec;
  const fs::path self = fs::weakly_canonical(fs::path(argv0), ec);
  if (!ec) {
    for (const fs::path& candidate : {self.parent_path() / "assets", self.parent_path().parent_path() / "assets"}) {
      if (fs::exists(candidate / "CueSheet_0.acb", ec)) return candidate.string();
    }
  }
#ifdef ZOKI_ASSET_DIR
  return ZOKI_ASSET_DIR;
#else
  return "assets";
#endif
}

}  // namespace zoki
