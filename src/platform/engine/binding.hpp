// Binding by name: finds a component's public operation through its description, for buttons
// bound in the scene builder and for the headless driver's `call`.
#pragma once

#include <functional>
#include <string_view>

#include "platform/engine/object.hpp"
#include "platform/engine/ui.hpp"

namespace zoki {

/// The named operation of `target`, or an empty function.
std::function<void()> FindOperation(Component& target, std::string_view op);
/// Adds the named operation of `target` to the button's click; false (and nothing bound) when
/// the component has no such operation.
bool BindButton(Button& button, Component& target, std::string_view op);

}  // namespace zoki
