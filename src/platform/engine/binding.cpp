/*
 * Looks up a component's operation by running its Describe with an Inspector that remembers the
 * matching callback, which a button can then keep as a click handler.
 */
#include "platform/engine/binding.hpp"

#include <string>

#include "platform/log.hpp"

namespace zoki {
namespace {
class OpFinder final : public Inspector {
 public:
  explicit OpFinder(std::string_view name) : name_(name) {}
  void Op(const char* name, const std::function<void()>& call) override {
    // The first match wins if a name is reported twice; the function is copied, so it outlives the
    // reference Describe passed in.
    if (!found && name_ == name) found = call;
  }
  std::function<void()> found;

 private:
  std::string_view name_;
};
}  // namespace

std::function<void()> FindOperation(Component& target, std::string_view op) {
  OpFinder finder(op);
  target.Describe(finder);
  return finder.found;
}

bool BindButton(Button& button, Component& target, std::string_view op) {
  auto call = FindOperation(target, op);
  if (!call) {
    LogError(std::string("button \"") + button.gameObject().name() + "\": " + target.TypeName() + " has no operation " +
             std::string(op));
    return false;
  }
  button.onClick.push_back(std::move(call));
  // Recorded as type and operation, in step with the handler pushed onto onClick.
  button.boundNames.emplace_back(std::string(target.TypeName()) + "." + std::string(op));
  return true;
}

}  // namespace zoki
