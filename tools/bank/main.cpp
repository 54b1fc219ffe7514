// zoki-bank: builds the game's sound bank.
//
//   zoki-bank --synth OUT.acb [--voice CUE=FILE.wav ...]   the game's own sounds
//   zoki-bank OUT.acb CUE0.wav ... CUE26.wav              27 sounds of your own, cue i from file i
//   zoki-bank --list BANK.acb                             what a bank holds
//
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/audio/bank.hpp"
#include "platform/audio/levels.hpp"
#include "platform/audio/wav.hpp"
#include "synth.hpp"

namespace {

using namespace zoki;

int Fail(const std::string& message) {
  std::fprintf(stderr, "zoki-bank: %s\n", message.c_str());
  return 1;
}

void Usage() {
  std::fprintf(stderr,
               "usage: zoki-bank --synth OUT.acb [--voice CUE=FILE.wav ...]\n"
               "       zoki-bank OUT.acb CUE0.wav ... CUE%d.wav\n"
               "       zoki-bank --list BANK.acb\n",
               bank::kCueCount - 1);
}

/// Writes through a temporary file, so a failed run never leaves a half bank behind.
int Write(const audio::Bank& bank, const std::string& out) {
  // The game refuses a bank file over its size limit unread; such a bank is never written.
  if (std::string tooLarge = audio::CheckBankSize(audio::EncodedBankBytes(bank.Cues())); !tooLarge.empty()) return Fail(out + ": " + tooLarge);
  const std::vector<std::uint8_t> bytes = audio::EncodeBank(bank);
  if (audio::LoadResult check = audio::ParseBank(bytes); !check) return Fail("internal error, bank does not read back: " + check.error);
  const std::string temp = out + ".tmp";
  std::string error;
  if (!audio::WriteFileBytes(temp, bytes, error)) return Fail(error);
  std::error_code ec;
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return Fail("cannot write " + out);
  }
  return 0;
}

int Synth(const std::string& out, const std::vector<std::string>& voiceArgs) {
  std::map<int, audio::WavAudio> recordings;
  for (const std::string& arg : voiceArgs) {
    const auto eq = arg.find('=');
    int cue = -1;
    if (eq != std::string::npos) {
      const auto [end, ec] = std::from_chars(arg.data(), arg.data() + eq, cue);
      if (ec != std::errc{} || end != arg.data() + eq) cue = -1;
    }
    bool isVoice = false;
    for (const bank::VoiceLine& line : bank::VoiceLines()) isVoice = isVoice || line.cue == cue;
    if (!isVoice) return Fail("--voice " + arg + ": expected CUE=FILE.wav with CUE one of the voice cues 2, 10..14");
    const std::string file = arg.substr(eq + 1);
    audio::WavAudio wav;
    std::string error;
    if (!audio::LoadWavFile(file, wav, error)) {
      // Speech is a nicety: without it the voice is sung instead.
      std::fprintf(stderr, "zoki-bank: voice %d from %s: %s; using a synthesized voice\n", cue, file.c_str(), error.c_str());
      continue;
    }
    recordings[cue] = std::move(wav);
  }
  audio::LoadResult bank = audio::Bank::Make(bank::SynthesizeCues(recordings));
  if (!bank) return Fail("internal error: " + bank.error);
  return Write(*bank.bank, out);
}

int FromWavs(const std::string& out, const std::vector<std::string>& files) {
  if (files.size() != static_cast<std::size_t>(bank::kCueCount)) {
    return Fail("expected " + std::to_string(bank::kCueCount) + " WAV files (cues 0.." + std::to_string(bank::kCueCount - 1) +
                "), got " + std::to_string(files.size()));
  }
  audio::LoadResult bank = audio::BankFromWavFiles(files);
  if (!bank) return Fail(bank.error);
  return Write(*bank.bank, out);
}

int List(const std::string& path) {
  audio::LoadResult bank = audio::LoadBankFile(path);
  if (!bank) return Fail(path + ": " + bank.error);
  // Levels in dBFS; "low-mid" is the share of the energy at 150-400 Hz, the lowest a phone's
  // speaker plays well; "median" the frequency below which half the energy lies.
  std::printf("cue  rate    ch  frames   seconds    pan  peak dB   rms dB  low-mid  median Hz\n");
  for (const audio::Cue& cue : bank.bank->Cues()) {
    const audio::Level level = audio::MeasureLevel(cue.samples);
    const audio::Spectrum spectrum(cue);
    std::printf("%3d  %6d  %2d  %7zu  %.3f  %+5.2f  %7.1f  %7.1f  %6.0f%%  %9.0f\n", cue.number, cue.sampleRate, cue.channels,
                cue.Frames(), static_cast<double>(cue.Frames()) / cue.sampleRate, static_cast<double>(cue.pan),
                audio::Dbfs(level.peak), audio::Dbfs(level.rms), 100.0 * spectrum.BandShare(150.0, 400.0),
                spectrum.MedianHz());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    Usage();
    return args.empty() ? 1 : 0;
  }
  if (args[0] == "--list") {
    if (args.size() != 2) {
      Usage();
      return 1;
    }
    return List(args[1]);
  }
  if (args[0] == "--synth") {
    if (args.size() < 2) {
      Usage();
      return 1;
    }
    std::vector<std::string> voices;
    for (std::size_t i = 2; i < args.size(); ++i) {
      if (args[i] != "--voice" || i + 1 >= args.size()) {
        Usage();
        return Fail("unexpected argument " + args[i]);
      }
      voices.push_back(args[++i]);
    }
    return Synth(args[1], voices);
  }
  if (args[0].starts_with("-")) {
    Usage();
    return Fail("unknown option " + args[0]);
  }
  return FromWavs(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
}
