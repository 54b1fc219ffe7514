/*
 * Turns a Replay into the bytes of a file and back, refusing bytes that break the format's rules.
 * Encode writes the header, the advert answers and the items, then a checksum of all that; Decode
 * checks size, magic, checksum and version before it parses the rest. Both walk the items with the
 * same running lastBits and lastTicks, starting from zero, so a change to how one carries them
 * must be made in the other. Reader keeps its first error and yields zeros or empty values on
 * failure, which lets Decode read on a little and test ok() at loops and at the end.
 */
#include "replay/replay_format.hpp"

#include <cmath>
#include <cstring>

#include "platform/storage/prefs_format.hpp"

namespace zoki::replay {

namespace {

// The first bytes of a file; Decode looks at them before the checksum, so that a foreign file is
// not called a damaged replay.
constexpr char kMagic[4] = {'Z', 'R', 'P', 'L'};

// Item tags: the low three bits say what follows.
constexpr std::uint8_t kTagFrame = 1;
constexpr std::uint8_t kTagAction = 2;
// Unlike a frame's tag, this one and the action's carry no upper bits; Decode refuses them if any
// are set.
constexpr std::uint8_t kTagTimes = 3;
// A frame's tag, above the kind: how its time is written, and what else it carries.
constexpr std::uint8_t kDtSame = 0 << 3;    // the previous frame's time
constexpr std::uint8_t kDtTicks = 1 << 3;   // a whole number of 1/65536 s, as a change from the previous one
constexpr std::uint8_t kDtRaw = 2 << 3;     // the float's 32 bits
// Two bits give four values and three are used; Decode refuses the fourth.
constexpr std::uint8_t kDtMask = 3 << 3;
constexpr std::uint8_t kHasInput = 1 << 5;
constexpr std::uint8_t kHasAds = 1 << 6;
constexpr std::uint8_t kHasRepeat = 1 << 7;
// A frame's input: which parts are there.
constexpr std::uint8_t kInKeys = 1 << 0;
constexpr std::uint8_t kInTyped = 1 << 1;
constexpr std::uint8_t kInPress = 1 << 2;
constexpr std::uint8_t kInDrag = 1 << 3;
constexpr std::uint8_t kInRelease = 1 << 4;
// Header flags.
constexpr std::uint8_t kFlagAdverts = 1 << 0;

// Limits on what one file may hold; a real run stays far below each.
constexpr std::size_t kMaxText = 1024;
constexpr std::size_t kMaxPrefs = 512;
// Holds for the header's list and for each Force action separately.
constexpr std::size_t kMaxForced = 100000;
constexpr std::size_t kMaxAdEventsPerFrame = 64;
constexpr std::uint64_t kTicksPerSecond = 65536;
// 2^24 ticks are 256 seconds. Decode's limit of 60 seconds is tighter; this one keeps the
// conversion between ticks and float free of rounding.
constexpr std::uint64_t kMaxTicks = std::uint64_t{1} << 24;  // exact in a float

// ---- writing ----

class Writer {
 public:
  void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void Bytes(std::string_view s) { out_.append(s); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02. Values below 128 take one byte.
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -7
  // become 0, 1, 2, 13. Without it a -1 would fill ten bytes.
  void Signed(std::int64_t v) { Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  void Text(std::string_view s) {
    Var(s.size());
    Bytes(s);
  }
  // Gives the buffer itself, which Encode sums while writing and then moves out.
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// ---- reading ----

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool AtEnd() const { return pos_ == in_.size(); }
  std::size_t Remaining() const { return in_.size() - pos_; }
  // Later failures often only follow from the first, so the first reason is the one kept.
  void Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
  }

  // Past the end it gives 0 and stays where it is, so a caller may read several fields and test
  // ok() afterwards.
  std::uint8_t Byte() {
    if (pos_ >= in_.size()) {
      Fail("it ends early");
      return 0;
    }
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{Byte()} << (8 * i);
    return v;
  }
  std::uint64_t Var() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte();
      if (!ok()) return 0;
      // Nine bytes carry 63 bits, so the tenth may add one bit and must be the last; anything
      // above 1 there would overflow 64 bits.
      if (shift == 63 && b > 1) break;
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return v;
    }
    Fail("a number in it is too long");
    return 0;
  }
  std::int64_t Signed() {
    const std::uint64_t u = Var();
    // Undoes the writer's folding: 13 gives 6 ^ -1, which is -7.
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
  }
  std::int32_t Int32(const char* what) {
    const std::int64_t v = Signed();
    if (v < INT32_MIN || v > INT32_MAX) {
      Fail(std::string(what) + " is out of range");
      return 0;
    }
    return static_cast<std::int32_t>(v);
  }
  // A count of at most `most` things that each take at least `eachBytes` bytes.
  std::size_t Count(std::size_t most, const char* what, std::size_t eachBytes = 1) {
    const std::uint64_t n = Var();
    if (!ok()) return 0;
    // The test against `most` comes first and keeps the product small enough not to wrap. The
    // second test bounds a count by the bytes left, so a short file cannot make the caller set
    // aside much memory.
    if (n > most || n * eachBytes > in_.size() - pos_) {
      Fail(std::string("it claims ") + std::to_string(n) + " " + what + ", more than it can hold");
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
  std::string Text(const char* what) {
    const std::size_t n = Count(kMaxText, what);
    if (!ok()) return {};
    // Copies the bytes, so the text does not depend on the input staying alive.
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
  std::string error_;
};

float FromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

// The time as a count of 1/65536 s, or nullopt if it is not exactly one. 0.015625 s gives 1024;
// 0.016 s would be 1048.576 and gives nullopt. Recorder uses the same test to choose items that
// Encode can write as changes.
std::optional<std::uint64_t> GridTicks(std::uint32_t bits) {
  const float dt = FromBits(bits);
  // Written as a negation so that NaN is turned away along with negative times.
  if (!(dt >= 0.0f)) return std::nullopt;
  const double scaled = static_cast<double>(dt) * static_cast<double>(kTicksPerSecond);
  if (scaled >= static_cast<double>(kMaxTicks) || std::floor(scaled) != scaled) return std::nullopt;
  const auto ticks = static_cast<std::uint64_t>(scaled);
  // -0.0 passes the tests above as 0 ticks, but 0 ticks turn back into +0.0, whose bits differ;
  // writing it as ticks would lose the sign.
  if (FloatBits(static_cast<float>(static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond))) != bits) {
    return std::nullopt;  // -0.0 and the like
  }
  return ticks;
}

namespace {

std::optional<std::uint64_t> Ticks(std::uint32_t bits) { return GridTicks(bits); }

void WriteRef(Writer& w, const ObjectRef& ref) {
  w.Text(ref.path);
  w.Var(ref.ordinal);
}

ObjectRef ReadRef(Reader& r) {
  ObjectRef ref;
  ref.path = r.Text("bytes of an object's name");
  const std::uint64_t ordinal = r.Var();
  // Tested before the cast below cuts it to 32 bits.
  if (ordinal > UINT32_MAX) r.Fail("an object's number is out of range");
  ref.ordinal = static_cast<std::uint32_t>(ordinal);
  return ref;
}

// One byte says which parts follow, then the parts come in a fixed order that ReadInput must
// share. A release is only its bit and has no data.
void WriteInput(Writer& w, const FrameInput& in) {
  std::uint8_t parts = 0;
  if (in.keysDown != 0) parts |= kInKeys;
  if (!in.typed.empty()) parts |= kInTyped;
  if (in.pressed) parts |= kInPress;
  if (in.dragged) parts |= kInDrag;
  if (in.released) parts |= kInRelease;
  w.Byte(parts);
  if (parts & kInKeys) w.Var(in.keysDown);
  if (parts & kInTyped) w.Text(in.typed);
  if (parts & kInPress) {
    WriteRef(w, in.press);
    w.U32(FloatBits(in.pressX));
    WriteRef(w, in.touched);
  }
  if (parts & kInDrag) w.U32(FloatBits(in.dragX));
}

FrameInput ReadInput(Reader& r) {
  FrameInput in;
  const std::uint8_t parts = r.Byte();
  // An unknown bit would mean data this reader cannot step over, so the rest of the file would be
  // misread.
  if (parts & ~(kInKeys | kInTyped | kInPress | kInDrag | kInRelease)) r.Fail("a frame's input has unknown parts");
  if (parts & kInKeys) {
    const std::uint64_t keys = r.Var();
    if (keys > UINT32_MAX) r.Fail("a frame's keys are out of range");
    in.keysDown = static_cast<std::uint32_t>(keys);
  }
  if (parts & kInTyped) in.typed = r.Text("bytes of typed text");
  if (parts & kInPress) {
    in.pressed = true;
    in.press = ReadRef(r);
    in.pressX = FromBits(r.U32());
    in.touched = ReadRef(r);
  }
  if (parts & kInDrag) {
    in.dragged = true;
    in.dragX = FromBits(r.U32());
  }
  in.released = (parts & kInRelease) != 0;
  // Any bit pattern can arrive as a float, so infinities and NaN are stopped here.
  if ((in.pressed && !std::isfinite(in.pressX)) || (in.dragged && !std::isfinite(in.dragX))) {
    r.Fail("a press lies at no place");
  }
  return in;
}

void WriteAction(Writer& w, const Action& a) {
  // The enum's value goes into the file, so renumbering ActionKind changes the meaning of files
  // already written.
  w.Byte(static_cast<std::uint8_t>(a.kind));
  switch (a.kind) {
    case ActionKind::Call: w.Text(a.text); break;
    case ActionKind::Slide:
      WriteRef(w, a.object);
      w.U32(FloatBits(a.value));
      break;
    case ActionKind::Type:
      WriteRef(w, a.object);
      w.Text(a.text);
      break;
    case ActionKind::Force:
      w.Var(a.values.size());
      for (const std::int32_t v : a.values) w.Signed(v);
      break;
    case ActionKind::Seed: w.U64(a.seed); break;
  }
}

Action ReadAction(Reader& r) {
  Action a;
  const std::uint8_t kind = r.Byte();
  // Relies on Seed being the last kind; a kind added after it must take its place here. The cast
  // below is reached only with a value in range.
  if (kind > static_cast<std::uint8_t>(ActionKind::Seed)) {
    r.Fail("it holds an action of an unknown kind");
    return a;
  }
  a.kind = static_cast<ActionKind>(kind);
  switch (a.kind) {
    case ActionKind::Call: a.text = r.Text("bytes of an operation's name"); break;
    case ActionKind::Slide:
      a.object = ReadRef(r);
      a.value = FromBits(r.U32());
      if (!std::isfinite(a.value)) r.Fail("a slider is moved to no value");
      break;
    case ActionKind::Type:
      a.object = ReadRef(r);
      a.text = r.Text("bytes of typed text");
      break;
    case ActionKind::Force: {
      const std::size_t n = r.Count(kMaxForced, "forced draws");
      for (std::size_t i = 0; i < n && r.ok(); ++i) a.values.push_back(r.Int32("a forced draw"));
      break;
    }
    case ActionKind::Seed: a.seed = r.U64(); break;
  }
  return a;
}

}  // namespace

// Times are compared by these bits rather than as floats, so that 0.0 and -0.0 stay distinct and a
// playback gets exactly the recorded value.
std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FrameSeconds(const Frame& frame) { return FromBits(frame.dtBits); }

// A Frame counts with its repeats and a Times with each of its entries, while actions add nothing:
// a Frame with repeat 3 and a Times of 5 make 8.
std::uint64_t Replay::FrameCount() const {
  std::uint64_t n = 0;
  for (const Item& item : items) {
    if (const Frame* f = std::get_if<Frame>(&item)) n += f->repeat;
    if (const Times* t = std::get_if<Times>(&item)) n += t->dtBits.size();
  }
  return n;
}

// True if draws were already forced when the scene loaded or if an action stands among the items.
bool Replay::Scripted() const {
  if (!header.forced.empty()) return true;
  for (const Item& item : items) {
    if (std::holds_alternative<Action>(item)) return true;
  }
  return false;
}

std::string Encode(const Replay& replay) {
  Writer w;
  const Header& h = replay.header;
  w.Bytes(std::string_view(kMagic, sizeof kMagic));
  w.Byte(static_cast<std::uint8_t>(kFormatVersion));
  w.Byte(static_cast<std::uint8_t>(kFormatVersion >> 8));
  w.U32(h.rulesVersion);
  w.Signed(h.difficulty);
  w.Signed(h.startTempo);
  w.Signed(h.handLayout);
  w.Signed(h.result);
  // Written ahead of the items so that Decode can refuse too long a replay before reading them,
  // and can check the items against it later.
  w.Var(replay.FrameCount());
  w.Text(h.scene);
  w.Var(h.screenWidth);
  w.Var(h.screenHeight);
  w.Byte(h.adverts ? kFlagAdverts : 0);
  w.U64(h.seed);
  w.Var(h.steps);
  w.Var(h.draws);
  w.Var(h.forced.size());
  for (const std::int32_t v : h.forced) w.Signed(v);
  w.Var(h.prefs.size());
  for (const Pref& p : h.prefs) {
    w.Text(p.key);
    w.Byte(p.isFloat ? 1 : 0);
    if (p.isFloat) {
      w.U32(FloatBits(p.floatValue));
    } else {
      w.Signed(p.intValue);
    }
  }
  w.Var(replay.adAnswers.size());
  std::uint8_t bits = 0;
  // Eight answers to a byte, the first in the lowest bit. Ten answers take two bytes, the second
  // written after the loop with its upper six bits zero.
  for (std::size_t i = 0; i < replay.adAnswers.size(); ++i) {
    if (replay.adAnswers[i]) bits |= static_cast<std::uint8_t>(1u << (i % 8));
    if (i % 8 == 7) {
      w.Byte(bits);
      bits = 0;
    }
  }
  if (replay.adAnswers.size() % 8 != 0) w.Byte(bits);

  // The items, each frame's time written against the one before it.
  w.Var(replay.items.size());
  std::uint32_t lastBits = 0;
  // Starts at 0 ticks rather than empty, so the first frame can already be written as a change.
  std::optional<std::uint64_t> lastTicks = 0;
  for (const Item& item : replay.items) {
    if (const Action* a = std::get_if<Action>(&item)) {
      w.Byte(kTagAction);
      WriteAction(w, *a);
      continue;
    }
    if (const Times* t = std::get_if<Times>(&item)) {
      // Two frames to a byte: each time's change from the one before, +8 (1..15).
      w.Byte(kTagTimes);
      w.Var(t->dtBits.size());
      std::uint8_t pair = 0;
      for (std::size_t k = 0; k < t->dtBits.size(); ++k) {
        // Times entries must lie on the tick grid and within 7 ticks of the time before them,
        // since only half a byte holds the change. From 1024 ticks, the times 1026 and 1023 are
        // changes of +2 and -3, so halves 10 and 5, and the byte 0x5A.
        const std::optional<std::uint64_t> ticks = Ticks(t->dtBits[k]);
        const std::int64_t change = static_cast<std::int64_t>(ticks.value_or(0)) - static_cast<std::int64_t>(lastTicks.value_or(0));
        const auto nibble = static_cast<std::uint8_t>(change + 8);
        if (k % 2 == 0) {
          pair = nibble;
        } else {
          w.Byte(static_cast<std::uint8_t>(pair | (nibble << 4)));
        }
        lastBits = t->dtBits[k];
        lastTicks = ticks;
      }
      // An odd last time goes alone in the low half; the high half stays 0, which Decode insists
      // on.
      if (t->dtBits.size() % 2 == 1) w.Byte(pair);
      continue;
    }
    const Frame& f = std::get<Frame>(item);
    std::uint8_t tag = kTagFrame;
    const std::optional<std::uint64_t> ticks = Ticks(f.dtBits);
    // Tested on the bits first, so a repeated time takes no extra bytes even when it is off the
    // grid. A change in ticks needs both this time and the previous one on the grid; otherwise the
    // raw bits are written.
    if (f.dtBits == lastBits) {
      tag |= kDtSame;
    } else if (ticks && lastTicks) {
      tag |= kDtTicks;
    } else {
      tag |= kDtRaw;
    }
    if (!f.input.Empty()) tag |= kHasInput;
    if (!f.ads.empty()) tag |= kHasAds;
    if (f.repeat != 1) tag |= kHasRepeat;
    w.Byte(tag);
    if ((tag & kDtMask) == kDtTicks) w.Signed(static_cast<std::int64_t>(*ticks) - static_cast<std::int64_t>(*lastTicks));
    if ((tag & kDtMask) == kDtRaw) w.U32(f.dtBits);
    if (tag & kHasInput) WriteInput(w, f.input);
    if (tag & kHasAds) {
      w.Var(f.ads.size());
      for (const AdEvent& e : f.ads) {
        w.Var(e.ad);
        // The kind sits in the low four bits, and 0x10 marks delivery on the frame thread.
        w.Byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.kind) | (e.frameThread ? 0x10 : 0)));
      }
    }
    // The number of further frames: repeat 3 is written as 2, and a single frame has no count at
    // all.
    if (tag & kHasRepeat) w.Var(f.repeat - 1);
    lastBits = f.dtBits;
    // Empty after a time off the grid, which forces the next different time to be written raw.
    lastTicks = ticks;
  }
  // The sum is taken before its own four bytes are added, so it covers everything in front of it.
  w.U32(PrefsCrc32(w.out()));
  // out() returns a reference, so without the move the whole buffer would be copied.
  return std::move(w.out());
}

std::optional<Replay> Decode(std::string_view bytes, std::string& error, std::uint64_t maxFrames) {
  error.clear();
  if (bytes.size() > kMaxFileBytes) {
    error = "it is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB";
    return std::nullopt;
  }
  // Ten bytes are the least that hold magic, version and checksum. Testing the size first keeps
  // the comparison and the cuts below within the input.
  if (bytes.size() < sizeof kMagic + 2 + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "it is not a zoki replay";
    return std::nullopt;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader tail(bytes.substr(bytes.size() - 4));
  if (tail.U32() != PrefsCrc32(body)) {
    error = "it is damaged (its checksum does not match)";
    return std::nullopt;
  }
  Reader r(body.substr(sizeof kMagic));
  const std::uint16_t format = static_cast<std::uint16_t>(r.Byte() | (r.Byte() << 8));
  // Stops before any field whose layout may differ in another version.
  if (format != kFormatVersion) {
    error = "it is in replay format " + std::to_string(format) + "; this game reads format " + std::to_string(kFormatVersion);
    return std::nullopt;
  }
  Replay replay;
  Header& h = replay.header;
  h.rulesVersion = r.U32();
  h.difficulty = r.Int32("the difficulty");
  h.startTempo = r.Int32("the start tempo");
  h.handLayout = r.Int32("the hand layout");
  h.result = r.Int32("the result");
  const std::uint64_t frames = r.Var();
  // Checked early with the caller's own limit, so that an overlong replay is refused before its
  // items take up memory.
  if (r.ok() && frames > maxFrames) {
    error = "it has " + std::to_string(frames) + " frames, more than the " + std::to_string(maxFrames) + " taken";
    return std::nullopt;
  }
  h.scene = r.Text("bytes of a scene name");
  const std::uint64_t width = r.Var();
  const std::uint64_t height = r.Var();
  // The range is tested on the 64-bit values, as the casts below would cut them silently.
  if (width > UINT16_MAX || height > UINT16_MAX) r.Fail("the screen size is out of range");
  h.screenWidth = static_cast<std::uint16_t>(width);
  h.screenHeight = static_cast<std::uint16_t>(height);
  const std::uint8_t flags = r.Byte();
  if (flags & ~kFlagAdverts) r.Fail("it has unknown flags");
  h.adverts = (flags & kFlagAdverts) != 0;
  h.seed = r.U64();
  h.steps = r.Var();
  // The same limit under which the recorder agrees to record a scene.
  if (r.ok() && h.steps > kMaxGeneratorSteps) r.Fail("its random generator has run too long to be put back");
  h.draws = r.Var();
  const std::size_t forced = r.Count(kMaxForced, "forced draws");
  for (std::size_t i = 0; i < forced && r.ok(); ++i) h.forced.push_back(r.Int32("a forced draw"));
  // An entry takes at least three bytes: the key's length, the type and a one-byte value.
  const std::size_t prefs = r.Count(kMaxPrefs, "saved entries", 3);
  for (std::size_t i = 0; i < prefs && r.ok(); ++i) {
    Pref p;
    p.key = r.Text("bytes of a saved entry's key");
    const std::uint8_t type = r.Byte();
    if (type > 1) r.Fail("a saved entry has an unknown type");
    p.isFloat = type == 1;
    if (p.isFloat) {
      p.floatValue = FromBits(r.U32());
      if (!std::isfinite(p.floatValue)) r.Fail("a saved entry is no number");
    } else {
      p.intValue = r.Int32("a saved entry");
    }
    if (r.ok() && !IsValidPrefKey(p.key)) r.Fail("a saved entry's key is not a valid key");
    // Strictly rising order also rules out the same key twice.
    if (r.ok() && !h.prefs.empty() && !(h.prefs.back().key < p.key)) r.Fail("its saved entries are out of order");
    h.prefs.push_back(std::move(p));
  }
  const std::uint64_t answers = r.Var();
  // A byte holds eight answers, so the bound is eight times the bytes left; Count works in whole
  // bytes and cannot express that.
  if (r.ok() && answers > 8 * static_cast<std::uint64_t>(r.Remaining())) {
    r.Fail("it claims " + std::to_string(answers) + " advert answers, more than it can hold");
  }
  for (std::uint64_t i = 0; i < answers && r.ok(); i += 8) {
    const std::uint8_t bits = r.Byte();
    for (std::uint64_t k = 0; k < 8 && i + k < answers; ++k) replay.adAnswers.push_back(((bits >> k) & 1u) != 0);
  }

  // An item takes at least its tag byte, so the claimed number, and the reserve made from it,
  // stays within the file's size.
  const std::size_t items = r.Count(body.size(), "items");
  std::uint64_t counted = 0;
  std::uint32_t lastBits = 0;
  std::optional<std::uint64_t> lastTicks = 0;
  replay.items.reserve(items);
  for (std::size_t i = 0; i < items && r.ok(); ++i) {
    const std::uint8_t tag = r.Byte();
    if ((tag & 7) == kTagAction) {
      if (tag != kTagAction) r.Fail("an action's tag has unknown bits");
      replay.items.emplace_back(ReadAction(r));
      continue;
    }
    if (tag == kTagTimes) {
      const std::uint64_t n = r.Var();
      if (!r.ok()) break;
      // Two frames to a byte; together with the test against `frames`, this bounds the reserve
      // below.
      if (n > 2 * static_cast<std::uint64_t>(r.Remaining())) {
        r.Fail("it claims " + std::to_string(n) + " frames in a run of frame times, more than it can hold");
        break;
      }
      // Changes need a whole time to start from. An empty run is refused too.
      if (n == 0 || !lastTicks) {
        r.Fail("a run of frame times starts from no whole frame time");
        break;
      }
      if (counted + n > frames) {
        r.Fail("it holds more frames than it says");
        break;
      }
      Times t;
      t.dtBits.reserve(static_cast<std::size_t>(n));
      std::uint8_t pair = 0;
      for (std::size_t k = 0; k < n && r.ok(); ++k) {
        if (k % 2 == 0) pair = r.Byte();
        const std::uint8_t nibble = k % 2 == 0 ? (pair & 0x0F) : static_cast<std::uint8_t>(pair >> 4);
        // Low half first: 0x5A after 1024 ticks gives 10 - 8 = +2, so 1026, then 5 - 8 = -3, so
        // 1023. A half of 0 would be a change of -8, outside the range in use, and is refused.
        const std::int64_t ticks = static_cast<std::int64_t>(*lastTicks) + nibble - 8;
        if (nibble == 0 || ticks < 0 || static_cast<std::uint64_t>(ticks) >= kMaxTicks) {
          r.Fail("a frame time is out of range");
          break;
        }
        // Carried past the end of the run, so the next item's time is read against this run's last
        // one.
        lastTicks = static_cast<std::uint64_t>(ticks);
        lastBits = FloatBits(static_cast<float>(static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond)));
        if (FromBits(lastBits) > 60.0f) r.Fail("a frame time is not 0 to 60 seconds");
        t.dtBits.push_back(lastBits);
      }
      if (n % 2 == 1 && (pair >> 4) != 0) r.Fail("a run of frame times has stray bits");
      counted += n;
      replay.items.emplace_back(std::move(t));
      continue;
    }
    if ((tag & 7) != kTagFrame) {
      r.Fail("it holds an item of an unknown kind");
      break;
    }
    Frame f;
    switch (tag & kDtMask) {
      // As the very first frame this means a time of 0, matching Encode's starting value.
      case kDtSame: f.dtBits = lastBits; break;
      case kDtTicks: {
        const std::int64_t change = r.Signed();
        if (!lastTicks) {
          r.Fail("a frame time is written as a change from one that was not whole");
          break;
        }
        const std::int64_t ticks = static_cast<std::int64_t>(*lastTicks) + change;
        if (ticks < 0 || static_cast<std::uint64_t>(ticks) >= kMaxTicks) {
          r.Fail("a frame time is out of range");
          break;
        }
        f.dtBits = FloatBits(static_cast<float>(static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond)));
        break;
      }
      case kDtRaw: f.dtBits = r.U32(); break;
      default: r.Fail("a frame time is written in an unknown way");
    }
    const float dt = FromBits(f.dtBits);
    // Written so that NaN, which raw bits can hold, fails as well.
    if (r.ok() && !(dt >= 0.0f && dt <= 60.0f)) r.Fail("a frame time is not 0 to 60 seconds");
    if (tag & kHasInput) f.input = ReadInput(r);
    if (tag & kHasAds) {
      const std::size_t n = r.Count(kMaxAdEventsPerFrame, "advert events in a frame", 2);
      for (std::size_t k = 0; k < n && r.ok(); ++k) {
        AdEvent e;
        const std::uint64_t ad = r.Var();
        const std::uint8_t what = r.Byte();
        // The low four bits must name a known kind and the top three must be clear; only 0x10 is
        // free to vary.
        if (ad > UINT32_MAX || (what & 0x0F) > static_cast<std::uint8_t>(AdEventKind::EarnedReward) || (what & 0xE0)) {
          r.Fail("an advert event is of an unknown kind");
        }
        e.ad = static_cast<std::uint32_t>(ad);
        e.kind = static_cast<AdEventKind>(what & 0x0F);
        e.frameThread = (what & 0x10) != 0;
        f.ads.push_back(e);
      }
    }
    if (tag & kHasRepeat) {
      const std::uint64_t more = r.Var();
      // Zero is never needed, as a single frame carries no count, and UINT32_MAX would wrap to 0
      // once the frame itself is added.
      if (more == 0 || more >= UINT32_MAX) r.Fail("a run of frames is out of range");
      f.repeat = static_cast<std::uint32_t>(more + 1);
    }
    counted += f.repeat;
    if (r.ok() && counted > frames) r.Fail("it holds more frames than it says");
    lastBits = f.dtBits;
    lastTicks = Ticks(f.dtBits);
    replay.items.emplace_back(std::move(f));
  }
  // The header's count must match exactly; the loop has already caught too many frames, so only
  // too few are left to find.
  if (r.ok() && counted != frames) r.Fail("it holds fewer frames than it says");
  if (r.ok() && !r.AtEnd()) r.Fail("it has bytes after its end");
  // Failures noted along the way end here, and the partly filled replay is dropped.
  if (!r.ok()) {
    error = "it is damaged (" + r.error() + ")";
    return std::nullopt;
  }
  return replay;
}

}  // namespace zoki::replay
