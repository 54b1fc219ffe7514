// Settings of the build that the game reads: the web addresses of the credits, the privacy
// policy and the store page, the advert units, and the services a result is posted through. The
// program loads them from its settings file; these are the defaults.
#pragma once

#include <string>
#include <vector>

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

  // Posting a result. The image host's address (the upload path is added to it): by default a
  // zoki-server on this machine, as scripts/serve.sh starts it. The client id the host issued
  // is a secret, never logged or printed; without one nothing is uploaded.
  std::string shareUploadUrl = "http://127.0.0.1:8787";
  std::string shareClientId;
  std::vector<std::string> shareHashtags = {"zoki"};
  std::string shareIntentUrl = "https://twitter.com";  // the social network's compose page host
  // The backend: a zoki-server's address; empty plays against the embedded default (the
  // server's service in-process on a file in the data folder).
  std::string backendUrl;
};

}  // namespace zoki
