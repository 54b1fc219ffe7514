// Logout (the scene "LogOut") and getCurrentUser (the current-user label).
#include <string_view>

#include "accounts/accounts.hpp"
#include "platform/log.hpp"
#include "platform/services/services.hpp"

namespace zoki {

// Both components read the signed-in user from the backend: Logout once at start-up, for the log,
// and getCurrentUser afresh each frame, so its label follows a log-in or log-out without being
// told. A log-out press goes to the backend, whose completion logs the outcome and on success
// loads the log-in scene.
void Logout::Describe(Inspector& ins) { ins.Op("Logout_user", [this] { Logout_user(); }); }

void Logout::Start() {
  currentUser = services().backend->CurrentUser();
  if (currentUser) {
    LogInfo("ログイン中のユーザー: " + currentUser->username);
  } else {
    LogInfo("未ログインまたは取得に失敗");
  }
}

void Logout::Logout_user() {
  if (!callback_) {
    Engine* eng = &engine();
    // Captures the engine and a weak watch instead of this, so the completion never reads a
    // destroyed component.
    callback_ = [eng, life = life_.Watch()](const std::optional<backend::Error>& error) {
      if (error) {
        LogInfo("ログアウトに失敗: " + error->message);
        return;
      }
      LogInfo("ログアウトに成功");
      if (!life.expired()) eng->LoadScene(kLoginSceneName);
    };
  }
  services().backend->LogOut(*callback_);
}

namespace {
constexpr const char* CurrentUserLabelNobody = "CurrentUser: nothing";
}  // namespace

// The prefix must equal kPrefix in Update, or the label would be rewritten every frame.
std::string CurrentUserLabel(const backend::User* user) {
  return user ? "CurrentUser:" + user->username : CurrentUserLabelNobody;
}

void getCurrentUser::Describe(Inspector& ins) { ins.Ref("CurrentUser_Text", CurrentUser_Text); }

void getCurrentUser::Update() {
  currentUser = services().backend->CurrentUser();
  Text* label = CurrentUser_Text ? CurrentUser_Text->GetComponent<Text>() : nullptr;
  if (!label) return;
  // Written only when it changes, and compared without making the text, so that a frame of the
  // start screen allocates nothing.
  static constexpr std::string_view kPrefix = "CurrentUser:";
  const std::string& now = label->text;
  // For the name "abc" the size must be 12 + 3 = 15; testing it first keeps the later compare's
  // start within the text.
  const bool same = currentUser ? now.size() == kPrefix.size() + currentUser->username.size() &&
                                      now.compare(0, kPrefix.size(), kPrefix) == 0 &&
                                      now.compare(kPrefix.size(), std::string::npos, currentUser->username) == 0
                                : now == CurrentUserLabelNobody;
  if (!same) label->text = CurrentUserLabel(currentUser);
}

void QuickStart::Start() {
  backend::Record record;
  record.className = "TestClass";
  record.fields.emplace_back("message", kGreeting);
  // No completion is passed, so the outcome isn't handled here.
  services().backend->SaveInBackground(record);
}

}  // namespace zoki
