// The replay file: one scene's life from its load to the result of the run played in it, as the
// game consumed it — the state the scene started from (the saved progress start-up read, the
// random generator's place, forced draws), then frame by frame the exact 32-bit frame time, the
// input edges and the advert events, and the actions of a script where one drove the run. The
// byte layout is in docs/replay.md. Pure code: no files, no clock, no log; a damaged or hostile
// text is refused with a sentence, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/frame_input.hpp"

namespace zoki::replay {

inline constexpr std::uint16_t kFormatVersion = 1;
/// The largest replay file anyone reads or sends.
inline constexpr std::size_t kMaxFileBytes = 256 * 1024;
/// More frames than this no reader takes (about 13 days at 60 frames a second); verification has
/// its own, lower cap.
inline constexpr std::uint64_t kMaxFrames = std::uint64_t{1} << 26;
/// A generator that has produced more numbers than this since its seed is not restored (putting
/// it back costs time in proportion).
inline constexpr std::uint64_t kMaxGeneratorSteps = std::uint64_t{1} << 27;

struct Pref {
  std::string key;
  bool isFloat = false;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
  bool operator==(const Pref&) const = default;
};

enum class AdEventKind : std::uint8_t { Closed = 0, FailedToLoad = 1, EarnedReward = 2 };

/// An advert's event as the game heard it: which advert (in the order the scene created them),
/// what, and whether it came as a frame-thread reply (else before the frame, on the SDK's side).
struct AdEvent {
  std::uint32_t ad = 0;
  AdEventKind kind = AdEventKind::Closed;
  bool frameThread = false;
  bool operator==(const AdEvent&) const = default;
};

/// One frame of `dtBits` (a float's bits) with its input and advert events, then `repeat` − 1
/// more frames of the same time with neither.
struct Frame {
  std::uint32_t dtBits = 0;
  std::uint32_t repeat = 1;
  FrameInput input;
  std::vector<AdEvent> ads;
  bool operator==(const Frame&) const = default;
};

/// Frames with neither input nor advert events whose times, on the grid of 1/65536 s, each lie
/// within 7/65536 s of the time before: the common case of play at a display's own pace.
struct Times {
  std::vector<std::uint32_t> dtBits;
  bool operator==(const Times&) const = default;
};
/// The largest change of frame time a Times item holds, in 1/65536 s.
inline constexpr std::int64_t kMaxTimesStep = 7;

/// What a script did between frames (the headless driver's commands that act on the game
/// directly). The game's own input never makes these.
enum class ActionKind : std::uint8_t { Call = 0, Slide = 1, Type = 2, Force = 3, Seed = 4 };
struct Action {
  ActionKind kind = ActionKind::Call;
  std::string text;                  // Call: "NAME" or "OBJECT.NAME"; Type: the text
  ObjectRef object;                  // Slide, Type
  float value = 0.0f;                // Slide
  std::vector<std::int32_t> values;  // Force
  std::uint64_t seed = 0;            // Seed
  bool operator==(const Action&) const = default;
};

using Item = std::variant<Frame, Action, Times>;

struct Header {
  std::uint32_t rulesVersion = 0;
  // The run as it started (StartFunction) and the result it reached.
  std::int32_t difficulty = 0;
  std::int32_t startTempo = 0;
  std::int32_t handLayout = 0;
  std::int32_t result = 0;
  // The scene's start.
  std::string scene;
  std::uint16_t screenWidth = 0;
  std::uint16_t screenHeight = 0;
  bool adverts = false;  // adverts were on
  std::uint64_t seed = 0;
  std::uint64_t steps = 0;
  std::uint64_t draws = 0;
  std::vector<std::int32_t> forced;
  std::vector<Pref> prefs;
  bool operator==(const Header&) const = default;
};

struct Replay {
  Header header;
  std::vector<Item> items;
  /// Each "is the advert loaded?" the game asked, in order, with the answer it got.
  std::vector<bool> adAnswers;

  std::uint64_t FrameCount() const;
  /// Driven by a script (actions, forced draws) rather than by play alone.
  bool Scripted() const;
  bool operator==(const Replay&) const = default;
};

/// The file's bytes.
std::string Encode(const Replay& replay);

/// Reads a file; nullopt with a sentence (`error`) for anything that is not a whole replay of
/// this format: too short or too long, not a replay, a checksum that does not match, a format
/// version this code does not read, counts beyond the limits, more than `maxFrames` frames.
std::optional<Replay> Decode(std::string_view bytes, std::string& error, std::uint64_t maxFrames = kMaxFrames);

/// A frame time as a whole number of 1/65536 s, when it is exactly one (below 256 s).
std::optional<std::uint64_t> GridTicks(std::uint32_t dtBits);

/// The frame time a frame record carries.
float FrameSeconds(const Frame& frame);
std::uint32_t FloatBits(float value);

}  // namespace zoki::replay
