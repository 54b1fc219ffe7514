// Pictures without a window: the headless driver's `shot` draws the title, the start screen and
// a run with the window's drawing code. Each must show something, and each something else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "app/headless.hpp"
#include "app/window.hpp"
#include "platform/log.hpp"

#include <sys/resource.h>

namespace zoki {
namespace {

// Runs short scripts through the headless driver with a shot function attached, then judges the
// image files, the exit status and the log. RunWithShots builds a fresh runtime for a script, Read
// loads a written file back as 0xRRGGBB values, and DifferentShare compares two such pictures. One
// test looks at what the pictures show, the other at writes that fail. Both work in a temporary
// folder named after the process id, so test processes running side by side keep apart.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<Uint32> rgb;  // 0xRRGGBB
};

// A file that cannot be loaded gives a picture of 0 by 0, which the caller's size checks then
// report.
Picture Read(const std::string& path) {
  Picture p;
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return p;
  // Despite its name, SDL's RGB888 takes 32 bits a pixel with the top byte unused. That lets a row
  // be read as Uint32, and the mask below drops the unused byte.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(raw);
  p.w = s->w;
  p.h = s->h;
  for (int y = 0; y < s->h; ++y) {
    // pitch is in bytes and may exceed the width times four, so the row's start is found on a byte
    // pointer before the cast.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) p.rgb.push_back(row[x] & 0xFFFFFFu);
  }
  SDL_FreeSurface(s);
  return p;
}

// Counts a pixel as different on any change of colour, however small. Both pictures must have the
// same size and at least one pixel, because b is indexed by a's range and the count is divided by
// it; the caller asserts 640 by 360 first. At that size a share of 0.005 means 1152 of 230400
// pixels.
double DifferentShare(const Picture& a, const Picture& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i] ? 1u : 0u;
  return static_cast<double>(n) / static_cast<double>(a.rgb.size());
}

// Runs a script headless at width × height with the window's shots, its data folder in dir;
// returns the exit status.
int RunWithShots(const std::filesystem::path& dir, int width, int height, const std::string& text) {
  RuntimeConfig config;
  config.dataDir = (dir / "data").string();
  config.assetDir = ZOKI_TEST_ASSET_DIR;
  Runtime runtime(config);
  runtime.engine.screenWidth = static_cast<float>(width);
  runtime.engine.screenHeight = static_cast<float>(height);
  std::FILE* out = std::fopen("/dev/null", "w");
  HeadlessDriver driver(runtime, out);
  driver.takeShot = ShotTaker(runtime, config.assetDir);
  std::istringstream script(text);
  const int status = driver.Run(script, "shots");
  std::fclose(out);
  return status;
}

TEST(ShotsTest, TitleStartScreenAndRunAreThreeDifferentNonBlankPictures) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zoki-shots-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The sink replaced here is put back after the run, so that later tests log as before.
  const LogSink previous = SetLogSink([](LogLevel, std::string_view) {});

  const std::string d = dir.string();
  const int status = RunWithShots(dir, 640, 360,
                                  "frame 0.0166667 30\n"
                                  "shot " + d + "/title.png\n"
                                  "call TitleClick\n"
                                  "frame 0.0166667 120\n"
                                  "shot " + d + "/start.png\n"
                                  "draw 3\n"
                                  "call StartFunction\n"
                                  "frame 0.0166667 150\n"
                                  "shot " + d + "/run.png\n"
                                  "shot " + d + "/no-such-folder/x.png\n");
  SetLogSink(previous);
  EXPECT_EQ(status, 2);  // the last shot cannot be written: a clear failure, not a crash

  const Picture title = Read((dir / "title.png").string());
  const Picture start = Read((dir / "start.png").string());
  const Picture run = Read((dir / "run.png").string());
  for (const Picture* p : {&title, &start, &run}) {
    ASSERT_EQ(p->w, 640);
    ASSERT_EQ(p->h, 360);
    const std::set<Uint32> colours(p->rgb.begin(), p->rgb.end());
    EXPECT_GT(colours.size(), 16u);
    // Not all one colour, and not mostly the camera's plain background either.
    std::size_t plain = 0;
    for (Uint32 c : p->rgb) plain += c == 0x0A0814u ? 1u : 0u;
    EXPECT_LT(static_cast<double>(plain) / static_cast<double>(p->rgb.size()), 0.5);
  }
  EXPECT_GT(DifferentShare(title, start), 0.05);
  EXPECT_GT(DifferentShare(start, run), 0.005);  // arrows shown, a walker on the board, the tempo up
  EXPECT_GT(DifferentShare(title, run), 0.05);
  std::filesystem::remove_all(dir);
}

TEST(ShotsTest, AShotThatCannotBeWrittenWholeStopsTheRunAndLeavesNoBrokenFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zoki-shots-fail-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string full = (dir / "full-disk.png").string();
  // The file-size limit and the signal's handling belong to the whole process, so both are saved
  // here and restored for the tests that follow.
  rlimit previousLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  // A write past the file-size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with an error instead, and the driver can report it.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    std::string path;
    const char* reason;
    std::function<void()> before, after;
  } cases[] = {
      {"/dev/full", "No space left on device", [] {}, [] {}},
      // The file-size limit stands in for a full disk: the picture stops part way.
      {full, "File too large",
       [] {
         // Only the soft limit drops, to 4096 bytes. The hard limit stays unlimited, since an
         // ordinary process could not raise it again afterwards.
         rlimit small{4096, RLIM_INFINITY};
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
       },
       [&] { ::setrlimit(RLIMIT_FSIZE, &previousLimit); }},
      {(dir / "no-such-folder" / "x.png").string(), "No such file or directory", [] {}, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string log;
    const LogSink previous = SetLogSink([&](LogLevel, std::string_view m) { log += std::string(m) + "\n"; });
    c.before();
    const int status = RunWithShots(dir, 320, 180, "frame 0.1\nshot " + c.path + "\n");
    // The limit is lifted before the checks, as it would also cut short other files this process
    // writes, such as a test report.
    c.after();
    SetLogSink(previous);
    EXPECT_EQ(status, 2);
    EXPECT_NE(log.find("line 2: shot " + c.path + ": cannot write " + c.path + ": " + c.reason), std::string::npos)
        << log;
  }
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(std::filesystem::exists(full)) << "a part-written picture must not stay";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zoki
