// The score post: its text, its addresses, the image host's answer, and the routine from the
// press to the compose page with canned web answers.
#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include "app/settings.hpp"
#include "share/post_text.hpp"
#include "share/share_fixture.hpp"
#include "share/tweet_manager.hpp"
#include "share/upload_answer.hpp"
#include "support/xml_bomb.hpp"

namespace zoki::testing {
namespace {

// Checks the score post from its parts up to the whole routine. The plain tests run tables through
// the functions that build the post text and the addresses, read the image host's answer and parse
// the settings. The ShareTest cases then load a game scene, start a post and advance it with
// Frames, because the routine spreads capture, upload and opening over several frames.
// FakeHttpClient supplies the queued answers and keeps the requests, and the fixture collects
// opened addresses and log lines, which are what the tests inspect. Answers therefore have to be
// queued before the frames that send the upload.
const std::string kSentence = " までがんばって演奏したよ！【Android】";

// The tempo shown is the score plus one, so 120 becomes "BPM 121". The sum must be made in a type
// wider than 32 bits: 2147483647 has to give 2147483648 and not wrap to a negative number. A
// difficulty outside 0 to 2 drops the mode words but keeps the rest.
TEST(TweetText, DifficultyWordsTempoReachedSentenceAndStorePage) {
  struct Case {
    std::int32_t difficulty;
    std::int32_t score;
    std::string expect;
  } cases[] = {
      {0, 120, "EASYモードでBPM 121" + kSentence + "S"},
      {1, 151, "NORMALモードでBPM 152" + kSentence + "S"},
      {2, 199, "HARDモードでBPM 200" + kSentence + "S"},
      {3, 140, "BPM 141" + kSentence + "S"},
      {-1, 140, "BPM 141" + kSentence + "S"},
      {1, 2147483647, "NORMALモードでBPM 2147483648" + kSentence + "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    EXPECT_EQ(share::TweetText(c.difficulty, c.score, "S"), c.expect);
  }
}

// Characters with a meaning in a query are percent-encoded, so neither the text nor a tag can end
// its parameter or start another. Commas that join tags stay bare while a comma inside a tag
// becomes %2C, which keeps "a,b" one tag. A space becomes %20 and a plus %2B, so the two cannot be
// confused.
TEST(ComposeAddress, TextAndTagsStayWhatTheyAreWhateverTheyHold) {
  struct Case {
    std::string text;
    std::vector<std::string> tags;
    std::string expect;
  } cases[] = {
      {"hi", {}, "https://s.test/intent/tweet?text=hi&hashtags="},
      {"hi", {"a", "b"}, "https://s.test/intent/tweet?text=hi&hashtags=a,b"},
      {"a&b=c#d e+f", {"r&b", "#x", "a,b"},
       "https://s.test/intent/tweet?text=a%26b%3Dc%23d%20e%2Bf&hashtags=r%26b,%23x,a%2Cb"},
      {"-._~Az09/?", {"zoki"}, "https://s.test/intent/tweet?text=-._~Az09%2F%3F&hashtags=zoki"},
      {"モード", {"ゾキ"}, "https://s.test/intent/tweet?text=%E3%83%A2%E3%83%BC%E3%83%89&hashtags=%E3%82%BE%E3%82%AD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(share::ComposeAddress("https://s.test", c.text, c.tags), c.expect);
    // A base address with a trailing slash must give the same result, without a doubled slash.
    EXPECT_EQ(share::ComposeAddress("https://s.test/", c.text, c.tags), c.expect);
  }
  EXPECT_EQ(share::UploadAddress("http://127.0.0.1:8787/"), "http://127.0.0.1:8787/3/image.xml");
}

TEST(UploadAnswer, OnlyADataElementWithALinkOfFourCharactersOrMoreIsAnAnswer) {
  const std::string bomb = test::EntityBomb();
  std::string deep = "<data><link>http://h/x.jpg</link>";
  // Nests 15000 elements after a valid link. The reader must still accept the document, so it
  // cannot spend a stack frame on each level without care for depth. The last row cuts 20000
  // characters off the end, which leaves 4999 of these elements unclosed and makes the document
  // malformed.
  for (int i = 0; i < 15000; ++i) deep += "<a>";
  for (int i = 0; i < 15000; ++i) deep += "</a>";
  deep += "</data>";
  struct Case {
    std::string body;
    bool ok;
    std::string link;
  } cases[] = {
      {"<data><link>http://h/i/abc.jpg</link></data>", true, "http://h/i/abc"},
      {"<?xml version=\"1.0\"?>\n<data success=\"1\"><id>x</id><link>http://h/x.jpg</link></data>", true, "http://h/x"},
      {"<data><link><![CDATA[http://h/c.jpg]]></link></data>", true, "http://h/c"},
      {"<data><link>http://h/a?x=1&amp;y=2#z.jpg</link></data>", true, "http://h/a?x=1&y=2#z"},
      {"<data><link>.jpg</link></data>", true, ""},
      {"<data><link>héllo</link></data>", true, "h"},
      {"<data><link>jpg</link></data>", false, ""},
      {"<data><link/></data>", false, ""},
      {"<data/>", false, ""},
      {"<data><error>Unauthorized</error></data>", false, ""},
      {"<other><link>http://h/x.jpg</link></other>", false, ""},
      {"<data><link>http://h/x.jpg</link>", false, ""},
      {"{\"data\":{\"link\":\"http://h/x.jpg\"}}", false, ""},
      {"", false, ""},
      {std::string("<data><link>ab\0cd.jpg</link></data>", 33), false, ""},
      {bomb, false, ""},
      {deep, true, "http://h/x"},
      {deep.substr(0, deep.size() - 20000), false, ""},
  };
  for (const Case& c : cases) {
    // Only the start of the body goes into the trace, as the nested documents run to more than
    // 100000 characters.
    SCOPED_TRACE(c.body.substr(0, 80));
    const share::UploadAnswer a = share::ReadUploadAnswer(c.body);
    EXPECT_EQ(a.ok, c.ok) << a.error;
    // Compared for refused bodies as well: a failed answer must leave the link empty.
    EXPECT_EQ(a.link, c.link);
    if (!a.ok) {
      EXPECT_FALSE(a.error.empty());
    }
  }
}

// The list is split at commas, each tag is trimmed and empty ones are dropped, so " zoki , rhythm
// ,, dodge," gives three tags. A "#" inside the value is kept and does not start a comment.
TEST(ShareSettings, TheHashtagsAreAListAndTheClientIdIsNeverRepeated) {
  struct Case {
    std::string value;
    std::vector<std::string> tags;
  } cases[] = {
      {"", {}},
      {"zoki", {"zoki"}},
      {" zoki , rhythm ,, dodge,", {"zoki", "rhythm", "dodge"}},
      {"r&b,#x", {"r&b", "#x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    GameSettings s;
    std::string error;
    ASSERT_TRUE(ApplySettingLine("share.hashtags = " + c.value, s, error)) << error;
    EXPECT_EQ(s.shareHashtags, c.tags);
  }
  GameSettings s;
  EXPECT_TRUE(s.shareClientId.empty()) << "without a client id nothing is uploaded";
  std::string error;
  ASSERT_TRUE(ApplySettingLine("share.client_id = abc123", s, error));
  // The colons and slashes of an address must come through the line parser unchanged.
  ASSERT_TRUE(ApplySettingLine("share.upload_url = http://127.0.0.1:8787", s, error));
  ASSERT_TRUE(ApplySettingLine("share.intent_url = https://social.zoki.test", s, error));
  EXPECT_EQ(s.shareClientId, "abc123");
  EXPECT_EQ(s.shareUploadUrl, "http://127.0.0.1:8787");
  EXPECT_EQ(s.shareIntentUrl, "https://social.zoki.test");
}

http::Response Answer(int status, std::string body) {
  http::Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}
// Sets only the error and leaves status and body at their defaults, to represent a request that
// got no response.
http::Response NoAnswer(std::string error) {
  http::Response r;
  r.error = std::move(error);
  return r;
}

// The text expected from the loaded scene: difficulty 1, a score of 120 shown as 121, and the
// store address set by the fixture. It is built from kSentence at start-up, so it must stay below
// that definition.
const std::string kText = "NORMALモードでBPM 121" + kSentence + "https://zoki.example/store";

TEST_F(ShareTest, ThePressUploadsTheScreenAsAFormAndOpensTheComposePageWithTheLink) {
  fake.answers.push_back(Answer(200, "<data><link>http://images.zoki.test/i/abcd.jpg</link></data>"));
  Load();
  // Goes through the scene's button, whereas the other tests call TweetFunction directly; this is
  // the one place that proves the button is wired to it.
  Obj("TweetButton").GetComponent<Button>()->Click();
  EXPECT_TRUE(fake.requests.empty()) << "the screen is captured at the end of the frame";
  Frames(2);

  ASSERT_EQ(fake.requests.size(), 1u) << Log();
  const http::Request& r = fake.requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.url, "http://images.zoki.test/3/image.xml");
  const http::Headers headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                 {"AUTHORIZATION", "Client-ID test-client-id"}};
  EXPECT_EQ(r.headers, headers);
  // The decoder turns a bare plus into a space, and Unbase64 accepts no spaces, so a plus in the
  // Base64 that was not escaped would make the decoding below fail.
  const auto fields = FormFieldsOf(r.body);
  ASSERT_EQ(fields.size(), 2u) << r.body.substr(0, 200);
  EXPECT_EQ(fields[0].first, "image");
  // The extra parentheses keep the macro from splitting its arguments at the comma in the template
  // list.
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>("type", "base64")));
  EXPECT_EQ(fields[0].second.find_first_of("\r\n"), std::string::npos) << "no line breaks in the Base64";
  const std::optional<std::string> file = Unbase64(fields[0].second);
  ASSERT_TRUE(file);
  // SDL reads straight from the string's memory, so file must outlive this call. The argument 1
  // makes the loader close the stream; the surface belongs to the test and is freed below.
  SDL_Surface* picture = IMG_LoadTyped_RW(SDL_RWFromConstMem(file->data(), static_cast<int>(file->size())), 1, "JPG");
  ASSERT_NE(picture, nullptr) << IMG_GetError();
  // 8 by 4 is the size of the fixture's FixedScreen, which shows that the uploaded file is the
  // captured picture.
  EXPECT_EQ(picture->w, 8);
  EXPECT_EQ(picture->h, 4);
  SDL_FreeSurface(picture);

  ASSERT_EQ(opened.size(), 1u) << Log();
  EXPECT_EQ(opened[0], share::ComposeAddress("https://social.zoki.test", kText + " http://images.zoki.test/i/abcd",
                                             {"zoki", "rhythm"}));
  EXPECT_TRUE(Logged("Data: <data><link>")) << Log();
  EXPECT_FALSE(Logged("test-client-id")) << "the client id is a secret";
}

// The shape of the body decides, not the status: a 404 with a data element and link opens the
// page, a 200 without a link does not. With no answer at all the page still opens, only without a
// link.
TEST_F(ShareTest, WhatEachAnswerLeadsTo) {
  const std::string page = "https://social.zoki.test/intent/tweet?text=";
  struct Case {
    const char* what;
    http::Response answer;
    bool opens;
    std::string textEnd;  // how the post text ends, percent-encoded
    std::string logged;
  } cases[] = {
      {"no answer at all", NoAnswer("cannot reach the server"), true, "store%20", "cannot reach the server"},
      {"an error status without the shape", Answer(500, "Internal Server Error\n<b>"), false, "",
       "Data: Internal Server Error\\n<b>"},
      {"an error status with the shape", Answer(404, "<data><link>http://h/x.jpg</link></data>"), true,
       "store%20http%3A%2F%2Fh%2Fx", "Data: "},
      {"a link of exactly four characters", Answer(200, "<data><link>.jpg</link></data>"), true, "store%20", "Data: "},
      {"no link", Answer(200, "<data><id>7</id></data>"), false, "", "holds no \"link\""},
      {"not XML", Answer(200, "{\"link\":\"http://h/x.jpg\"}"), false, "", "not an XML document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one fixture, so what the previous row opened, logged and sent is cleared
    // first; otherwise the counts and the log search would see it.
    opened.clear();
    log.clear();
    fake.requests.clear();
    fake.answers = {c.answer};
    Load();
    gm().TweetFunction();
    Frames(3);
    EXPECT_EQ(fake.requests.size(), 1u);
    EXPECT_TRUE(Logged(c.logged)) << Log();
    ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << Log();
    if (c.opens) {
      const std::string& url = opened[0];
      EXPECT_EQ(url.rfind(page, 0), 0u) << url;
      // Including the start of the hashtags parameter pins down where the text ends. "store%20"
      // thus means the store address and a space with no link after it.
      const std::string tail = c.textEnd + "&hashtags=zoki,rhythm";
      // Stops the test before the subtraction below could wrap around on an address shorter than
      // the tail.
      ASSERT_GE(url.size(), tail.size());
      EXPECT_EQ(url.substr(url.size() - tail.size()), tail) << url;
    }
  }
}

TEST_F(ShareTest, AnEmptyClientIdIsLoggedAndNothingIsSentOrOpened) {
  settings.shareClientId.clear();
  Load();
  gm().TweetFunction();
  Frames(3);
  EXPECT_TRUE(Logged(TweetManager::kNoClientId)) << Log();
  EXPECT_TRUE(fake.requests.empty());
  EXPECT_TRUE(opened.empty());
}

// The fixture's settings still hold a client id, but a manager made on demand does not receive it.
// The post therefore ends as it does with an empty setting: a log line and no request.
TEST_F(ShareTest, WithoutATweetManagerInTheSceneOneIsMadeWhoseClientIdIsEmpty) {
  Load();
  engine.activeScene()->Destroy(Obj("TweetManager"));
  Frames(1);
  // Confirms that the old manager is gone, so the one found later must have been made by the post.
  ASSERT_EQ(engine.activeScene()->Find("TweetManager"), nullptr);
  gm().TweetFunction();
  Frames(3);
  GameObject* made = engine.activeScene()->Find("TweetManager");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetComponent<TweetManager>(), nullptr);
  EXPECT_TRUE(made->GetComponent<TweetManager>()->clientID.empty());
  // Asking for the instance again must return the manager already made and not add another.
  EXPECT_EQ(&TweetManager::Instance(*engine.activeScene()), made->GetComponent<TweetManager>());
  EXPECT_TRUE(Logged(TweetManager::kNoClientId)) << Log();
  EXPECT_TRUE(fake.requests.empty());
}

TEST_F(ShareTest, EveryPressIsAPostOfItsOwnAndTheSampleToo) {
  for (int i = 0; i < 3; ++i) fake.answers.push_back(Answer(200, "<data><link>http://h/" + std::to_string(i) + "xxxx</link></data>"));
  Load();
  gm().TweetFunction();
  // The second press comes before any frame has run, and it still gets a capture, a request and a
  // page of its own.
  gm().TweetFunction();
  Obj("TweetManager").GetComponent<Demo>()->Tweet();
  Frames(3);
  EXPECT_EQ(screen.captures, 3);
  ASSERT_EQ(fake.requests.size(), 3u);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_NE(opened[0].find("%2F0&hashtags="), std::string::npos) << opened[0];
  EXPECT_NE(opened[1].find("%2F1&hashtags="), std::string::npos) << opened[1];
  EXPECT_EQ(opened[2], share::ComposeAddress("https://social.zoki.test", "WebGLのTweetSampleです http://h/2",
                                             {"zoki", "rhythm"}));
}

TEST_F(ShareTest, ARetryDuringTheUploadEndsThePostWithTheScene) {
  fake.answers.push_back(Answer(200, "<data><link>http://h/x.jpg</link></data>"));
  Load();
  gm().TweetFunction();
  // One frame is enough to send the request but not to act on its answer, which leaves the post
  // waiting when the scene is reloaded.
  Frames(1);
  ASSERT_EQ(fake.requests.size(), 1u);
  // The retry's reload before the answer comes: the post ends with the object it ran on.
  Load();
  Frames(3);
  EXPECT_TRUE(opened.empty());
}

// The compose address starts with whatever the setting holds, so its scheme is checked before it
// is opened. Here the upload's answer is a good one, and the scheme alone keeps the page from
// opening.
TEST_F(ShareTest, AComposeAddressThatIsNoWebAddressIsNotOpened) {
  settings.shareIntentUrl = "javascript:alert(1)//";
  fake.answers.push_back(Answer(200, "<data><link>http://h/x.jpg</link></data>"));
  Load();
  gm().TweetFunction();
  Frames(3);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(Logged("not an http or https address")) << Log();
}

}  // namespace
}  // namespace zoki::testing
