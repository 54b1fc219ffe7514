// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zoki {

struct Options {
  bool headless = false;
  std::string script;     // --script FILE ("-" = standard input)
  std::string replay;     // --replay FILE: plays a recorded run (headless: prints it; else in the window)
  std::string dataDir;    // --data-dir DIR; empty = the per-user data folder
  std::optional<std::uint64_t> seed;
  std::string audioOut;   // --audio-out FILE.wav
  std::string bank;       // --bank FILE
  std::string config;     // --config FILE: the settings file
  std::optional<std::string> backend;  // --backend URL: a zoki-server's address, over backend.url ("" = embedded)
  bool stepTiming = true; // --step-timing on|off: step cues on their step's time, or when the frame plays them
  std::string assetDir;   // --assets DIR; empty = next to the program, then the build's folder
  bool demo = false;      // --demo: a short headless run that prints the cues of a few bars
  // --autoplay: a bot plays real runs headless.
  bool autoplay = false;
  int runs = 1;                  // --runs N
  std::optional<int> difficulty; // --difficulty D (0 Easy, 1 Normal, 2 Hard)
  std::optional<int> bpm;        // --bpm T (120, 140 or 180)
  // The window.
  double quitAfter = 0.0;        // --quit-after S: end cleanly after S seconds (0 = never)
  int screenWidth = 1280;        // --screen WxH
  int screenHeight = 720;
  int audioBuffer = 0;           // --audio-buffer N: frames per audio callback, 64..512 (0 = the default)
  bool help = false;
};

/// Parses argv; on a bad command line returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

/// Why a file named on the command line (a script, the settings file) cannot be read as one: "it
/// is a folder", or the system's reason when there is nothing to read there. Empty when it can
/// be opened (a file, a pipe, a device).
std::string FileProblem(const std::string& path);

/// The per-user data folder: $XDG_DATA_HOME/zoki, else ~/.local/share/zoki, else ./zoki-data.
std::string DefaultDataDir();
/// Where the game's built assets are: the option, else "assets" beside the program, else the
/// build tree's folder.
std::string FindAssetDir(const std::string& option, const std::string& argv0);

}  // namespace zoki
