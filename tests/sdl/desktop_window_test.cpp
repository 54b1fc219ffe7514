// The event pump: SDL events become the engine's input as the game expects them. Runs on SDL's
// offscreen video driver, so it needs no display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>

#include "platform/engine/engine.hpp"
#include "platform/sdl/desktop_window.hpp"
#include "platform/sdl/sdl_system.hpp"

namespace zoki::sdl {
namespace {

// SDL events are filled in by hand and passed straight to the window's Handle(), without SDL's
// queue; just the closing check of the last test goes through Pump(). What Handle() gathers is
// read after Frame() has begun a new input frame, so a test sends its events, calls Frame() and
// then asks the Input it returns. Window and engine keep their state between the steps of one
// test, and gtest builds a new fixture for the next.
class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to come before SdlSystem starts SDL's video, which is when the variable is read;
    // the 1 overwrites a value already set.
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    system_ = std::make_unique<SdlSystem>(SdlSystem::Want{.video = true, .audio = false});
    if (!system_->ok()) GTEST_SKIP() << "no offscreen video driver: " << system_->error();
    std::string error;
    window_ = DesktopWindow::Open({"zoki test", 320, 180}, error);
    // A skip in SetUp keeps the test body from running, so the tests use window_ without a null
    // check. TearDown still runs, and resetting an empty pointer does nothing.
    if (!window_) GTEST_SKIP() << error;
    window_->ApplySize(engine_);
  }
  void TearDown() override {
    // The window goes first, while the SDL system it was opened under is still there.
    window_.reset();
    system_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  void Key(SDL_Keycode sym, bool down, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = static_cast<Uint8>(repeat);
    window_->Handle(e, engine_);
  }
  void Mouse(int x, int y, bool down, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    window_->Handle(e, engine_);
  }
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    window_->Handle(e, engine_);
  }
  // Presses and releases last one frame, so a second call drops those the first one showed. The
  // reference is to the same Input each time: after another Frame(), an older reference reads the
  // newer state.
  Input& Frame() {
    engine_.input.BeginFrame();
    return engine_.input;
  }

  std::unique_ptr<SdlSystem> system_;
  std::unique_ptr<DesktopWindow> window_;
  Engine engine_;
};

TEST_F(DesktopWindowTest, ArrowKeysAreOnePressEachAndRepeatsAreIgnored) {
  Key(SDLK_UP, true);
  Key(SDLK_UP, true, 1);  // held: the system repeats it
  Key(SDLK_LEFT, true);
  Input& in = Frame();
  EXPECT_TRUE(in.GetKeyDown(zoki::Key::Up));
  EXPECT_TRUE(in.GetKeyDown(zoki::Key::Left));
  EXPECT_FALSE(in.GetKeyDown(zoki::Key::Down));
  // A repeat alone in its frame must not count as a new press, although the key is still down.
  Key(SDLK_UP, true, 1);
  EXPECT_FALSE(Frame().GetKeyDown(zoki::Key::Up));
  Key(SDLK_UP, false);
  Key(SDLK_a, true);  // not a key of the game
  EXPECT_FALSE(Frame().GetKey(zoki::Key::Up));
  // Backspace repeats while held: text fields delete one character a repeat.
  Key(SDLK_BACKSPACE, true);
  EXPECT_TRUE(Frame().GetKeyDown(zoki::Key::Backspace));
  Key(SDLK_BACKSPACE, true, 1);
  EXPECT_TRUE(Frame().GetKeyDown(zoki::Key::Backspace));
}

TEST_F(DesktopWindowTest, LeftButtonAndFirstFingerAreThePrimaryPointer) {
  Mouse(100, 50, true);
  Input& in = Frame();
  EXPECT_TRUE(in.PointerDown());
  EXPECT_FLOAT_EQ(in.PointerPosition().x, 100.0f);
  EXPECT_FLOAT_EQ(in.PointerPosition().y, 50.0f);
  Mouse(100, 50, false);
  EXPECT_TRUE(Frame().PointerUp());

  Mouse(10, 10, true, 0, SDL_BUTTON_RIGHT);      // other buttons do nothing
  Mouse(10, 10, true, SDL_TOUCH_MOUSEID);        // a mouse event made up from a touch
  EXPECT_FALSE(Frame().PointerDown());

  // Fingers come in fractions of the window.
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger is not the pointer
  Input& touch = Frame();
  // In the 320 × 180 window, 0.5 × 320 = 160 and 0.25 × 180 = 45.
  EXPECT_TRUE(touch.PointerDown());
  EXPECT_FLOAT_EQ(touch.PointerPosition().x, 160.0f);
  EXPECT_FLOAT_EQ(touch.PointerPosition().y, 45.0f);
  Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  Finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f);
  Input& moved = Frame();
  EXPECT_TRUE(moved.PointerHeld());
  EXPECT_FLOAT_EQ(moved.PointerPosition().x, 240.0f);
  // Lifting the second finger must not release the pointer, which finger 7 still holds.
  Finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
  EXPECT_TRUE(Frame().PointerHeld());
  Finger(SDL_FINGERUP, 7, 0.75f, 0.5f);
  EXPECT_TRUE(Frame().PointerUp());
  // The next first finger is the pointer again.
  Finger(SDL_FINGERDOWN, 9, 0.0f, 0.0f);
  EXPECT_TRUE(Frame().PointerDown());
}

TEST_F(DesktopWindowTest, TypedTextResizeAndClose) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "ゾキ");
  window_->Handle(text, engine_);
  EXPECT_EQ(Frame().TypedText(), "ゾキ");

  SDL_SetWindowSize(window_->window(), 400, 300);
  // The event carries no size of its own (its data fields stay zero), so the new one has to come
  // from the window.
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  window_->Handle(resized, engine_);
  EXPECT_FLOAT_EQ(engine_.screenWidth, static_cast<float>(window_->width()));
  EXPECT_FLOAT_EQ(engine_.screenHeight, static_cast<float>(window_->height()));
  EXPECT_EQ(window_->width(), 400);

  EXPECT_TRUE(window_->Pump(engine_));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window_->Pump(engine_));
}

}  // namespace
}  // namespace zoki::sdl
