// Arbitrary bytes into the bank and WAV readers: neither may crash, leak or read out of bounds;
// a refusal always says why, and a bank that reads writes back to bytes that read as the same
// bank (the writer sorts the cues, zeroes the reserved fields and writes the current version,
// so the bytes may differ; a version 1 bank grows by the pan fields).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/bank.hpp"
#include "platform/audio/wav.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const zoki::audio::LoadResult bank = zoki::audio::ParseBank(bytes);
  if (bank) {
    const std::vector<std::uint8_t> encoded = zoki::audio::EncodeBank(*bank.bank);
    const bool oldVersion = size >= 6 && data[4] == 1 && data[5] == 0;
    if (encoded.size() != size + (oldVersion ? 4 * bank.bank->Cues().size() : 0)) std::abort();
    if (encoded.size() != zoki::audio::EncodedBankBytes(bank.bank->Cues())) std::abort();
    const zoki::audio::LoadResult again = zoki::audio::ParseBank(encoded);
    if (!again || zoki::audio::EncodeBank(*again.bank) != encoded) std::abort();
    // Rate conversion must cope with whatever rates and lengths a bank may hold.
    (void)zoki::audio::ResampleBank(bank.bank, 48000);
  } else if (bank.error.empty()) {
    std::abort();
  }
  zoki::audio::WavAudio audio;
  std::string error;
  if (!zoki::audio::ParseWav(bytes, audio, error) && error.empty()) std::abort();
  return 0;
}
