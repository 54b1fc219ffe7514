/*
 * Turns browser events into the engine's input in two stages. The html5.h callbacks run between
 * frames and only append to one ordered queue, with positions already converted to drawing pixels.
 * BeforeFrame then drains that queue into the engine once a frame and stops early at an event that
 * must wait, so whatever follows it waits too and the order holds. The canvas size sets the scale
 * that the conversion uses, which is why construction ends by measuring it.
 */
#include "platform/browser/page_input.hpp"

#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
// library_zoki.js
int zoki_text_entry_focused();
}

namespace zoki::browser {

namespace {

// Compares the DOM key name exactly; on a miss `out` keeps its old value, so read it only after
// true.
bool MapKey(const char* key, Key& out) {
  static const struct {
    const char* name;
    Key key;
  } keys[] = {{"ArrowUp", Key::Up},       {"ArrowDown", Key::Down},      {"ArrowLeft", Key::Left},
              {"ArrowRight", Key::Right}, {" ", Key::Space},             {"Enter", Key::Enter},
              {"Escape", Key::Escape},    {"Backspace", Key::Backspace}, {"Tab", Key::Tab}};
  for (const auto& k : keys) {
    if (std::strcmp(key, k.name) == 0) {
      out = k.key;
      return true;
    }
  }
  return false;
}

// The result goes back to the browser: true cancels its default action for the key, such as
// scrolling on an arrow.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  return static_cast<PageInput*>(user)->KeyEvent(type == EMSCRIPTEN_EVENT_KEYDOWN, e->key, e->repeat != 0);
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  auto* self = static_cast<PageInput*>(user);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    self->Pointer(PageInput::Kind::Move, PageInput::kMouse, e->targetX, e->targetY);
    return EM_FALSE;
  }
  if (e->button != 0) return EM_FALSE;
  self->Pointer(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PageInput::Kind::Down : PageInput::Kind::Up, PageInput::kMouse,
                e->targetX, e->targetY);
  return EM_TRUE;
}

// A cancelled touch falls into the last case and counts as a lift, so a finger the browser takes
// away does not keep holding the pointer.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  auto* self = static_cast<PageInput*>(user);
  const PageInput::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PageInput::Kind::Down
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PageInput::Kind::Move
                                                                    : PageInput::Kind::Up;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that did not change; without this test, lifting one finger would
    // queue a lift for the others still down.
    if (t.isChanged) self->Pointer(kind, t.identifier, t.targetX, t.targetY);
  }
  return EM_TRUE;  // no scrolling, zooming or imitated mouse events
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
  static_cast<PageInput*>(user)->UpdateSize();
  return EM_FALSE;
}

}  // namespace

// The callbacks keep `this` as their user data, so the object must stay at one address while they
// are registered.
PageInput::PageInput(Engine& engine, std::string canvasSelector) : engine_(engine), canvas_(std::move(canvasSelector)) {
  const char* c = canvas_.c_str();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_mousedown_callback(c, this, EM_TRUE, OnMouse);
  // Released or moved anywhere: a drag that leaves the canvas still ends.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(c, this, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(c, this, EM_FALSE, OnTouch);
  emscripten_set_touchmove_callback(c, this, EM_FALSE, OnTouch);
  emscripten_set_touchend_callback(c, this, EM_FALSE, OnTouch);
  emscripten_set_touchcancel_callback(c, this, EM_FALSE, OnTouch);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnResize);
  UpdateSize();
}

// A null callback unregisters the handler. Targets and event types must match the constructor's,
// or a later event would call into a destroyed object.
PageInput::~PageInput() {
  const char* c = canvas_.c_str();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(c, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchmove_callback(c, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchend_callback(c, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchcancel_callback(c, nullptr, EM_FALSE, nullptr);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

void PageInput::UpdateSize() {
  double cssW = 0.0;
  double cssH = 0.0;
  // A canvas that is missing or has no area leaves the previous scale and engine size in place.
  if (emscripten_get_element_css_size(canvas_.c_str(), &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS || cssW <= 0.0 ||
      cssH <= 0.0) {
    return;
  }
  const double ratio = emscripten_get_device_pixel_ratio();
  scale_ = ratio > 0.0 ? ratio : 1.0;
  // Rounded, and at least 1 so the buffer is never empty: 333.3 CSS pixels at ratio 1.5 give
  // 499.95, so 500.
  const int w = std::max(1, static_cast<int>(std::lround(cssW * scale_)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * scale_)));
  emscripten_set_canvas_element_size(canvas_.c_str(), w, h);
  engine_.screenWidth = static_cast<float>(w);
  engine_.screenHeight = static_cast<float>(h);
}

// Scales on arrival, so an event queued before a resize keeps the scale it was made under.
void PageInput::Pointer(Kind kind, long id, double cssX, double cssY) {
  pending_.push_back({kind, id, {static_cast<float>(cssX * scale_), static_cast<float>(cssY * scale_)}});
}

void PageInput::QueueKey(Key k, bool down) {
  pending_.push_back({down ? Kind::KeyDown : Kind::KeyUp, static_cast<long>(k)});
}

void PageInput::Typed(std::string utf8) {
  // An empty text event would still mark the frame as typed in and hold back a delete.
  if (!utf8.empty()) pending_.push_back({Kind::Text, 0, {}, std::move(utf8)});
}

void PageInput::Backspace() {
  QueueKey(Key::Backspace, true);
  QueueKey(Key::Backspace, false);
}

bool PageInput::KeyEvent(bool down, const char* key, bool repeat) {
  // While the page's text entry has the keyboard it hands over what is typed itself (composed
  // text included), so printable keys, the space among them, are its own as well.
  const bool entry = zoki_text_entry_focused() != 0;
  Key k = Key::Count;
  if (MapKey(key, k)) {
    // Held keys repeat only for text editing; a move is one press.
    if (!repeat || k == Key::Backspace) {
      // A held Backspace sends no release between repeats, so one is added to make each repeat a
      // new press.
      if (down && repeat) QueueKey(k, false);
      QueueKey(k, down);
    }
    if (k == Key::Space && entry) return false;
    // Outside the repeat check above, so a held space bar goes on typing spaces while its key
    // press counts once.
    if (k == Key::Space && down) Typed(" ");
    return true;  // the page does not scroll
  }
  // A printable character is typed text (for the text fields).
  const std::size_t n = std::strlen(key);
  // One UTF-8 character takes at most 4 bytes, and a longer one starts at 0x80 or above. So "a"
  // and "é" (2 bytes) pass, while "F1" fails on its ASCII first byte and "Shift" on its length.
  if (down && !entry && n > 0 && n <= 4 && static_cast<unsigned char>(key[0]) >= 0x20 &&
      (n == 1 || static_cast<unsigned char>(key[0]) >= 0x80)) {
    Typed(key);
  }
  return false;
}

void PageInput::BeforeFrame() {
  bool pressed = false;
  bool typed = false;
  std::uint32_t keysDown = 0;  // the keys pressed in this frame, a bit each
  while (!pending_.empty()) {
    Event& e = pending_.front();
    if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp) {
      // Key values must stay below 32 to fit this mask.
      const std::uint32_t bit = 1u << e.id;
      const Key k = static_cast<Key>(e.id);
      if (e.kind == Kind::KeyDown) {
        // Leaving the loop before the pop keeps the event at the front. Press, release, press,
        // release of Backspace gives the first pair to this frame and the second to the next.
        if ((keysDown & bit) != 0 || (k == Key::Backspace && typed)) break;  // the next frame's
        keysDown |= bit;
      }
      engine_.input.QueueKey(k, e.kind == Kind::KeyDown);
    } else if (e.kind == Kind::Text) {
      typed = true;
      engine_.input.QueueText(std::move(e.text));
    } else if (e.kind == Kind::Down) {
      if (pressed) break;  // the next press waits for the next frame
      pressed = true;
      // The engine has one pointer, so the old holder is released where it was last seen before
      // the new press goes in.
      if (holder_ != -1) engine_.input.QueuePointer(last_, false);
      holder_ = e.id;
      engine_.input.QueuePointer(e.at, true);
      last_ = e.at;
    } else if (e.kind == Kind::Up) {
      // A finger that lost the pointer was already released when the next one pressed, so its own
      // lift is dropped.
      if (e.id == holder_) {
        engine_.input.QueuePointer(e.at, false);
        holder_ = -1;
        last_ = e.at;
      }
    } else if (e.id == holder_ || (holder_ == -1 && e.id == kMouse)) {
      engine_.input.QueuePointerMove(e.at);
      last_ = e.at;
    }
    pending_.pop_front();
  }
}

}  // namespace zoki::browser
