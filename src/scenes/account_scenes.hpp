// The account scenes "Loginsignin" (user name, password, status, log in, sign up) and "LogOut"
// (log out), each with the current-user label and a back button to the game. Objects are named
// after the fields that point at them (UserName, PassWord, Debug_Text, CurrentUser_Text).
#pragma once

#include "platform/engine/engine.hpp"

namespace zoki {

bool BuildLoginScene(Scene& scene, const Services& services);
bool BuildLogOutScene(Scene& scene, const Services& services);

}  // namespace zoki
