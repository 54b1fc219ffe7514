// The account screens' components: Loginsignin (the scene "Loginsignin": log in, sign up),
// Logout (the scene "LogOut"), getCurrentUser (the current-user label on any screen) and
// QuickStart (stores a test record at start-up), and AccountButtons, the way between the game
// and these scenes (the settings panel's account button, the screens' back buttons).
//
// All backend work goes through the backend SDK (services().backend); its completions arrive on
// the frame thread, and they are the only place where the labels and scenes change. The
// password is never written to the log.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend_sdk/backend.hpp"
#include "platform/engine/engine.hpp"

namespace zoki {

class GameManager;

/// What a completion holds to tell whether its component is still there: a scene load destroys
/// the component, and an answer that comes later then changes nothing but the log.
class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) {}  // a copy is a life of its own
  Lifetime& operator=(const Lifetime&) { return *this; }
  std::weak_ptr<int> Watch() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

inline constexpr const char* kLoginSceneName = "Loginsignin";
inline constexpr const char* kLogOutSceneName = "LogOut";

class Loginsignin final : public ComponentOf<Loginsignin> {
 public:
  const char* TypeName() const override { return "Loginsignin"; }
  void Describe(Inspector& ins) override;

  /// Bound to the log-in button (and Enter in either field).
  void Login();
  /// Bound to the sign-up button.
  void Signin();

  InputField* UserName = nullptr;
  InputField* PassWord = nullptr;
  GameObject* Debug_Text = nullptr;

 private:
  Lifetime life_;
};

class Logout final : public ComponentOf<Logout> {
 public:
  const char* TypeName() const override { return "Logout"; }
  void Describe(Inspector& ins) override;
  /// Start-up: logs who is logged in.
  void Start() override;
  /// Bound to the log-out button.
  void Logout_user();

  /// The backend's user at start-up; null when nobody is logged in.
  const backend::User* currentUser = nullptr;

 private:
  // The completion, made on the first press and reused by later ones.
  std::optional<backend::Backend::Completion> callback_;
  Lifetime life_;
};

class getCurrentUser final : public Behaviour<getCurrentUser> {
 public:
  const char* TypeName() const override { return "getCurrentUser"; }
  void Describe(Inspector& ins) override;
  /// Every frame: the label shows the backend's current user.
  void Update() override;

  GameObject* CurrentUser_Text = nullptr;
  const backend::User* currentUser = nullptr;
};

/// The current-user label's text.
std::string CurrentUserLabel(const backend::User* user);

class QuickStart final : public ComponentOf<QuickStart> {
 public:
  const char* TypeName() const override { return "QuickStart"; }
  /// Start-up: saves a "TestClass" record in the background.
  void Start() override;

  static constexpr const char* kGreeting = "Hello from zoki!";
};

/// The account button of the settings panel and the account screens' back buttons.
class AccountButtons final : public ComponentOf<AccountButtons> {
 public:
  const char* TypeName() const override { return "AccountButtons"; }
  void Describe(Inspector& ins) override;

  /// Opens "LogOut" when a user is logged in, else "Loginsignin". In the game scene the volume
  /// the slider set is saved first, as closing the settings panel would.
  void OpenAccount();
  /// Back to the game scene.
  void BackToGame();

  /// Set in the game scene only.
  GameManager* GameManagerScript = nullptr;
};

}  // namespace zoki
