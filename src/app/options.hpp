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
  std::string dataDir;    // --data-dir DIR; empty = the per-user data folder
  std::optional<std::uint64_t> seed;
  std::string audioOut;   // --audio-out FILE.wav
  std::string bank;       // --bank FILE
  std::string assetDir;   // --assets DIR; empty = next to the program, then the build's folder
  bool demo = false;      // --demo: a short headless run that prints the cues of a few bars
  bool help = false;
};

/// Parses argv; on a bad command line returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

/// The per-user data folder: $XDG_DATA_HOME/zoki, else ~/.local/share/zoki, else ./zoki-data.
std::string DefaultDataDir();
/// Where the game's built assets are: the option, else "assets" beside the program, else the
/// build tree's folder.
std::string FindAssetDir(const std::string& option, const std::string& argv0);

}  // namespace zoki
