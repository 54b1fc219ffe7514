#include "app/runtime.hpp"

#include "platform/audio/null_device.hpp"
#include "platform/audio/wav_file_device.hpp"

namespace zoki {

namespace {
std::unique_ptr<TaskRunner> MakeTasks(bool threaded) {
  if (threaded) return std::make_unique<ThreadTaskRunner>();
  return std::make_unique<InlineTaskRunner>();
}
}  // namespace

std::string Runtime::PrefsPath(const std::string& dataDir) { return dataDir + "/prefs.txt"; }

Runtime::Runtime(const RuntimeConfig& config)
    : prefs(PrefsPath(config.dataDir)), tasks(MakeTasks(config.threadedTasks)), audio(*tasks, mixer), se(audio) {
  prefs.Load();
  engine.prefs = &prefs;
  engine.tasks = tasks.get();
  engine.audio = &audio;
  if (config.seed) engine.random.Seed(*config.seed);

  audio.SetBankDirectory(config.assetDir);
  if (!config.bankOverride.empty()) audio.SetBankOverride(config.bankOverride);
  if (!config.audioOut.empty()) {
    device = std::make_unique<audio::WavFileDevice>(mixer, config.audioOut);
  } else {
    device = std::make_unique<audio::NullDevice>(mixer);
  }
  engine.onClock = [this](double t) { audio.SetClock(t); };

  services.se = &se;
  RegisterGameScene(engine, services);
}

Runtime::~Runtime() { Finish(); }

bool Runtime::LoadGame() { return engine.LoadSceneNow(kGameSceneName); }

void Runtime::Frame(float dt) {
  engine.RunFrame(dt);
  device->RenderUntil(engine.time.programTime);
}

void Runtime::Finish() {
  if (finished_) return;
  finished_ = true;
  device->RenderUntil(engine.time.programTime);
  device->Close();
}

}  // namespace zoki
