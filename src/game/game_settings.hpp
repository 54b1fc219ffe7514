// Settings of the build that the game reads: the web addresses of the credits, the privacy
// policy and the store page (later also advert units and the sharing services). The program
// loads them from its settings file; these are the defaults.
#pragma once

#include <string>

namespace zoki {

struct GameSettings {
  std::string urlTavrin = "https://zoki.example/credits/tavrin";
  std::string urlSorvel = "https://zoki.example/credits/sorvel";
  std::string urlFennic = "https://zoki.example/credits/fennic";
  std::string urlLumdor = "https://zoki.example/credits/lumdor";
  std::string urlOrvane = "https://zoki.example/credits/orvane";
  std::string urlPrivacyPolicy = "https://zoki.example/privacy";
  std::string urlStore = "https://zoki.example/store";

  // Adverts. The defaults are the advert SDK's published test units, which never pay out.
  bool adsEnabled = true;
  std::string interstitialUnit = "ca-app-pub-3940256099942544/1033173712";
  std::string rewardedUnit = "ca-app-pub-3940256099942544/5224354917";
  double adDelay = 0.5;       // seconds the test provider takes to answer a request
  double adCountdown = 5.0;   // seconds a rewarded advert runs before the reward

  // The backend: a zoki-server's address; empty plays against the embedded default (the
  // server's service in-process on a file in the data folder).
  std::string backendUrl;
};

}  // namespace zoki
