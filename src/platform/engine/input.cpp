/*
 * Folds the queued events, in arrival order, into one frame's edges, held state and text, or sets
 * these from a recording instead.
 */
#include "platform/engine/input.hpp"

namespace zoki {

void Input::BeginFrame() {
  down_.fill(false);
  pointerDown_ = false;
  pointerUp_ = false;
  typed_.clear();
  for (const Event& e : queue_) {
    switch (e.kind) {
      case Event::KeyEvent:
        // A repeated down while held gives no new edge; a down and up within one frame still
        // leaves the edge set.
        if (e.down && !held_[Index(e.key)]) down_[Index(e.key)] = true;
        held_[Index(e.key)] = e.down;
        break;
      case Event::PointerButton:
        pointer_ = e.pos;
        if (e.down && !pointerHeld_) pointerDown_ = true;
        if (!e.down && pointerHeld_) pointerUp_ = true;
        pointerHeld_ = e.down;
        break;
      case Event::PointerMove:
        pointer_ = e.pos;
        break;
      case Event::TextEvent:
        typed_ += e.text;
        break;
    }
  }
  queue_.clear();
}

void Input::ApplyRecorded(std::uint32_t keysDown, const std::string& typed) {
  // Bit k maps to Key value k: keysDown 5 sets Up (0) and Left (2).
  for (std::size_t k = 0; k < down_.size(); ++k) down_[k] = ((keysDown >> k) & 1u) != 0;
  held_.fill(false);
  pointerDown_ = false;
  pointerUp_ = false;
  pointerHeld_ = false;
  typed_ = typed;
}

}  // namespace zoki
