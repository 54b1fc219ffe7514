/*
 * Turns the program's arguments into an Options value and answers the file and folder questions
 * that come with them. ParseOptions reads the words from left to right, and the first bad one ends
 * the parse with a message, so a caller gets either a complete Options or none. Rules that involve
 * several options wait until every word has been read, which lets the options come in any order.
 * The folder lookups are separate from the parse: ConfigFromOptions calls them afterwards to fill
 * in what the command line left empty.
 */
#include "app/options.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

#include "app/decimal.hpp"

namespace zoki {

namespace {
// Takes decimal digits only, so a sign, a space or a trailing letter fails. `out` is written only
// on success. UINT64_MAX has 20 digits, hence the length limit, which leading zeros count towards.
bool ParseU64(const std::string& s, std::uint64_t& out) {
  if (s.empty() || s.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently. With v =
    // 1844674407370955161 a final 5 still fits and gives UINT64_MAX; a 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}
}  // namespace

std::string Usage() {
  return "usage: zoki [--data-dir DIR] [--seed N] [--bank FILE] [--assets DIR] [--config FILE] [--backend URL]\n"
         "            [--screen WxH] [--quit-after S] [--audio-buffer N]      (the window)\n"
         "       zoki --headless --script FILE [--data-dir DIR] [--seed N] [--audio-out FILE.wav] [--bank FILE]\n"
         "            [--screen WxH] [--step-timing on|off] [--config FILE] [--backend URL]\n"
         "       zoki [--headless] --replay FILE   (plays a recorded run; docs/replay.md)\n"
         "       zoki --headless --demo      (a few bars of a run, printing the cues)\n"
         "       zoki --headless --autoplay [--runs N] [--seed N] [--difficulty D] [--bpm T] [--data-dir DIR]\n"
         "A script FILE of - reads standard input; docs/headless.md lists the commands.\n";
}

// Starts at index 1, past the program's name. A repeated option overwrites the earlier value:
// `--bpm 120 --bpm 140` gives 140.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value so that the loop won't read it as an option. `a` stays bound to the
    // option's own word, so later messages still name it. A value may begin with a dash, as
    // `--script -` needs.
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
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--runs" || a == "--difficulty" || a == "--bpm") {
      std::uint64_t n = 0;
      if (!value(v)) return std::nullopt;
      // The upper limit also keeps the casts to int below in range.
      if (!ParseU64(v, n) || n > 1000000) {
        error = a + " needs a whole number, not \"" + v + "\"";
        return std::nullopt;
      }
      if (a == "--runs") o.runs = static_cast<int>(n);
      if (a == "--difficulty") {
        if (n > 2) {
          error = "--difficulty is 0 (Easy), 1 (Normal) or 2 (Hard)";
          return std::nullopt;
        }
        o.difficulty = static_cast<int>(n);
      }
      if (a == "--bpm") {
        if (n != 120 && n != 140 && n != 180) {
          error = "--bpm is 120, 140 or 180";
          return std::nullopt;
        }
        o.bpm = static_cast<int>(n);
      }
    } else if (a == "--quit-after") {
      if (!value(v)) return std::nullopt;
      // The negated comparison refuses NaN along with negative numbers, since NaN >= 0.0 is false.
      if (!ParseDecimal(v, o.quitAfter) || !(o.quitAfter >= 0.0)) {
        error = "--quit-after needs a number of seconds, not \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--audio-buffer") {
      std::uint64_t n = 0;
      if (!value(v)) return std::nullopt;
      // 0 is refused here: the default size is had by leaving the option out.
      if (!ParseU64(v, n) || n < 64 || n > 512) {
        error = "--audio-buffer is a number of frames from 64 to 512";
        return std::nullopt;
      }
      o.audioBuffer = static_cast<int>(n);
    } else if (a == "--screen") {
      if (!value(v)) return std::nullopt;
      const std::size_t x = v.find('x');
      std::uint64_t w = 0;
      std::uint64_t h = 0;
      // The npos test must come first, as x + 1 would wrap to 0. "1280x720" splits at 4 into 1280
      // and 720; "1280x" fails because ParseU64 refuses an empty string.
      if (x == std::string::npos || !ParseU64(v.substr(0, x), w) || !ParseU64(v.substr(x + 1), h) || w < 16 ||
          h < 16 || w > 16384 || h > 16384) {
        error = "--screen needs WIDTHxHEIGHT in pixels, such as 1280x720";
        return std::nullopt;
      }
      o.screenWidth = static_cast<int>(w);
      o.screenHeight = static_cast<int>(h);
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on, so a bad option after --help is still an error.
      o.help = true;
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--replay") {
      if (!value(o.replay)) return std::nullopt;
      // An empty name would look the same as no --replay at all to the code that tests o.replay.
      if (o.replay.empty()) {
        error = "--replay needs the name of a replay file";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
      if (o.dataDir.empty()) {
        // Without the option the player's own folder is used; an empty name must not end there.
        error = "--data-dir needs the name of a folder";
        return std::nullopt;
      }
    } else if (a == "--audio-out") {
      if (!value(o.audioOut)) return std::nullopt;
    } else if (a == "--step-timing") {
      if (!value(v)) return std::nullopt;
      if (v != "on" && v != "off") {
        error = "--step-timing is on or off";
        return std::nullopt;
      }
      o.stepTiming = v == "on";
    } else if (a == "--config") {
      if (!value(o.config)) return std::nullopt;
    } else if (a == "--backend") {
      if (!value(v)) return std::nullopt;
      // Set even when the value is empty: ConfigFromOptions then replaces the settings file's
      // address with "", which selects the embedded backend.
      o.backend = v;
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
      // Being optional, a given seed of 0 stays distinct from no seed; the runtime seeds its
      // random numbers only when one is present.
      o.seed = seed;
    } else {
      error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (!o.replay.empty() && (!o.script.empty() || o.demo || o.autoplay)) {
    error = "--replay plays a recorded run: it takes no --script, --demo or --autoplay";
    return std::nullopt;
  }
  // --help is exempt, so `--headless --help` prints the usage.
  if (o.headless && o.script.empty() && o.replay.empty() && !o.demo && !o.autoplay && !o.help) {
    error = "--headless needs --script FILE (or --replay FILE, --demo, or --autoplay)";
    return std::nullopt;
  }
  return o;
}

// Looks only at what the path names, not at whether it may be read; RunHeadless tests its opened
// stream as well.
std::string FileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  // Opening a folder for reading can succeed on POSIX systems, so the stream alone would not
  // reveal it.
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  return {};
}

// A variable that is set but empty counts as unset; otherwise the result would be a path from the
// root, such as "/zoki".
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zoki";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zoki";
  return "zoki-data";
}

// A folder given by option is returned unchecked, so a wrong one is not silently replaced by
// another.
std::string FindAssetDir(const std::string& option, const std::string& argv0) {
  namespace fs = std::filesystem;
  if (!option.empty()) return option;
  std::error_code ec;
  // Resolves symbolic links, so a link to the program leads to the assets beside the real file.
  // With `ec`, a failure moves on to the fallback instead of throwing.
  const fs::path self = fs::weakly_canonical(fs::path(argv0), ec);
  if (!ec) {
    for (const fs::path& candidate : {self.parent_path() / "assets", self.parent_path().parent_path() / "assets"}) {
      // The cue sheet marks a real asset folder; one merely called "assets" is passed over. For
      // /opt/zoki/bin/zoki this tries /opt/zoki/bin/assets, then /opt/zoki/assets.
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
