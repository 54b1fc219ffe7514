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

// The status label's writer for a completion: the label taken when the button was pressed, as
// long as its screen is there.
std::function<void(const std::string&)> StatusWriter(std::weak_ptr<int> life, GameObject* label) {
  Text* text = label ? label->GetComponent<Text>() : nullptr;
  return [life = std::move(life), text](const std::string& s) {
    if (text && !life.expired()) text->text = s;
  };
}

std::string TextOf(const InputField* field) { return field ? field->text : std::string{}; }

}  // namespace

void Loginsignin::Login() {
  const std::string name = TextOf(UserName);
  LogInfo(name);
  auto setLabel = StatusWriter(life_.Watch(), Debug_Text);
  Engine* eng = &engine();
  services().backend->LogIn(name, TextOf(PassWord), [setLabel, eng, life = life_.Watch()](const std::optional<backend::Error>& error) {
    if (error) {
      const std::string line = "ログインに失敗: " + error->message;
      LogInfo(line);
      setLabel(line);
      return;
    }
    LogInfo("ログインに成功！");
    setLabel("ログインに成功");
    if (!life.expired()) eng->LoadScene(kLogOutSceneName);
  });
}

void Loginsignin::Signin() {
  const std::string name = TextOf(UserName);
  LogInfo(name);
  backend::NewUser user;
  user.username = name;
  user.password = TextOf(PassWord);
  auto setLabel = StatusWriter(life_.Watch(), Debug_Text);
  services().backend->SignUp(user, [setLabel](const std::optional<backend::Error>& error) {
    if (error) {
      const std::string line = "新規登録に失敗: " + error->message;
      LogInfo(line);
      setLabel(line);
      return;
    }
    LogInfo("新規登録に成功");
    setLabel("新規登録に成功");
  });
}

}  // namespace zoki
