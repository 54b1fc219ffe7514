// Loginsignin: the log-in and sign-up buttons of the scene "Loginsignin".
#include "accounts/accounts.hpp"
#include "platform/log.hpp"
#include "platform/services/services.hpp"

namespace zoki {

void Loginsignin::Describe(Inspector& ins) {
  ins.Ref("UserName", UserName);
  ins.Ref("PassWord", PassWord);
  ins.Ref("Debug_Text", Debug_Text);
  ins.Op("Login", [this] { Login(); });
  ins.Op("Signin", [this] { Signin(); });
}

namespace {

std::string TextOf(const InputField* field) { return field ? field->text : std::string{}; }

// The completion of a press: the log line and the status label (the label taken when the button
// was pressed, as long as its screen is there), and on success what follows.
backend::Backend::Completion Report(std::weak_ptr<int> life, GameObject* label, const char* failedPrefix,
                                    const char* succeededLog, const char* succeededLabel,
                                    std::function<void()> then = {}) {
  Text* text = label ? label->GetComponent<Text>() : nullptr;
  return [=](const std::optional<backend::Error>& error) {
    const std::string line = error ? failedPrefix + error->message : succeededLog;
    LogInfo(line);
    if (life.expired()) return;
    if (text) text->text = error ? line : succeededLabel;
    if (!error && then) then();
  };
}

}  // namespace

void Loginsignin::Login() {
  const std::string name = TextOf(UserName);
  LogInfo(name);
  Engine* eng = &engine();
  services().backend->LogIn(name, TextOf(PassWord),
                            Report(life_.Watch(), Debug_Text, "ログインに失敗: ", "ログインに成功！", "ログインに成功",
                                   [eng] { eng->LoadScene(kLogOutSceneName); }));
}

void Loginsignin::Signin() {
  const std::string name = TextOf(UserName);
  LogInfo(name);
  backend::NewUser user;
  user.username = name;
  user.password = TextOf(PassWord);
  services().backend->SignUp(user, Report(life_.Watch(), Debug_Text, "新規登録に失敗: ", "新規登録に成功", "新規登録に成功"));
}

}  // namespace zoki
