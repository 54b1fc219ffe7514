// The rules for names, passwords, device ids, classes, records, scores and query values.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/request.hpp"
#include "core/validate.hpp"

namespace zoki::server {
namespace {

// Runs the request and validation functions of zoki::server on literal input; no server, database
// or shared state takes part, so the tests can run in any order. Most tests are tables: the loop
// feeds each row to a checker and compares acceptance, and for refused input the error code as
// well. SCOPED_TRACE names the row, since a failure inside the loop would otherwise not show which
// input caused it. The rows sit in pairs around the limits, so moving a limit in the validators
// means moving both neighbours here.
TEST(Username, RulesAfterNormalisation) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"Zoki", true},
      {"abc", true},                        // 3: the shortest
      {"ab", false},
      {"abcdefghijklmnopqrstuvwx", true},   // 24
      {"abcdefghijklmnopqrstuvwxy", false}, // 25
      {"zo_ki-2.0", true},
      {"ゾキ君", true},                      // letters of any script
      {"زوكي", true},
      {"٣٤٥", true},                        // decimal digits of any script
      {"e\u0301te", true},                  // a combining mark
      {"ｚｏｋｉ", true},                    // full width becomes "zoki"
      {"zo ki", false},
      {"zoki!", false},
      {"<script>", false},
      {"'; DROP TABLE users; --", false},
      {"", false},
      {"zo\xffki", false},                  // not UTF-8
      {"zo\tki", false},
      {"\u2460\u2461\u2462", true},         // circled digits: NFKC makes them 1 2 3
      {"\u00bd\u00bd", false},              // NFKC gives "1⁄21⁄2": the fraction slash is no letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Error e;
    // The error is an out parameter, so its code is looked at only for names that must be refused.
    EXPECT_EQ(UsernameKey(c.name, &e).has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(e.code, ErrorCode::InvalidUsername);
    }
  }
}

// Names that differ only in case or in full-width forms must share one key, or two accounts could
// look alike. A different name has to keep a different key, so a function returning a constant
// would not pass.
TEST(Username, OneKeyForCaseAndWidth) {
  const auto key = UsernameKey("Zoki");
  ASSERT_TRUE(key);
  for (const char* same : {"zoki", "ZOKI", "ｚｏｋｉ", "ＺＯＫＩ"}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(UsernameKey(same), key);
  }
  EXPECT_NE(UsernameKey("zoki2"), key);
  // The key is stable: a key is its own key.
  EXPECT_EQ(UsernameKey(*key), key);
  // Three code points after NFKC, though more were sent: "e" + combining acute composes.
  EXPECT_TRUE(UsernameKey("e\u0301e\u0301e\u0301"));
}

// The length limits are inclusive: 7 characters fail, 8 pass, 128 pass, 129 fail. The common list
// is matched after folding case and width, which is why the full-width spelling of "password" is
// refused too.
TEST(Password, LengthAndCommonList) {
  struct Case {
    std::string password;
    bool ok;
  };
  const Case cases[] = {
      {"seven77", false},
      {"eight888", true},
      {std::string(128, 'x') , true},
      {std::string(129, 'x'), false},
      {"ü\u00fc\u00fcü\u00fc\u00fcü\u00fc", true},  // 8 characters, 16 bytes
      {"with spaces inside", true},
      {"password", false},                             // the list, case-insensitively
      {"PassWord1", false},
      {"ＰＡＳＳＷＯＲＤ", false},
      {"12345678", false},
      {"qwertyuiop", false},
      {"zoki-drums-at-200", true},
      {"bad\xff utf-8 here", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    // The optional holds the reason for refusal, so an empty one means the password was accepted;
    // hence the negation in the comparison.
    const std::optional<Error> e = CheckPassword(c.password);
    EXPECT_EQ(!e.has_value(), c.ok);
    if (e) {
      EXPECT_EQ(e->code, ErrorCode::InvalidPassword);
    }
  }
  // A password that is too short gives the same error code, so only the message tells which rule
  // struck. "password1" has nine characters and passes the length rule, which leaves the list.
  EXPECT_NE(CheckPassword("password1")->message.find("common"), std::string::npos);
}

TEST(Record, ClassNamesAndFields) {
  // The two long names, here and in the loop of bad ones, differ by one character: 64 is accepted
  // and 65 is refused.
  for (const char* good : {"TestClass", "a", "A_1", "x234567890123456789012345678901234567890123456789012345678901234"}) {
    EXPECT_TRUE(IsValidClassName(good)) << good;
  }
  // The first character must be an ASCII letter; digits and the underscore are accepted only after
  // it, as "A_1" shows against "1abc" and "_a".
  for (const char* bad : {"", "1abc", "_a", "a-b", "a/b", "a b", "Ä",
                          "x2345678901234567890123456789012345678901234567890123456789012345"}) {
    EXPECT_FALSE(IsValidClassName(bad)) << bad;
  }
  using nlohmann::json;
  // CheckRecord returns an error or nothing, so EXPECT_FALSE here means that the record is
  // accepted.
  EXPECT_FALSE(CheckRecord(json{{"message", "hi"}, {"n", 1.5}, {"ok", true}}));
  nlohmann::json many = json::object();
  // Fills f0 to f31, exactly 32 fields, which is still accepted; adding f32 makes 33 and is
  // refused.
  for (int i = 0; i < 32; ++i) many["f" + std::to_string(i)] = i;
  EXPECT_FALSE(CheckRecord(many));
  many["f32"] = 32;
  EXPECT_TRUE(CheckRecord(many));
  // A record must be a flat object: arrays and bare strings fail as a whole, while nested objects,
  // lists, nulls and a 4100-character string fail as field values.
  for (const json& bad : {json::array(), json("text"), json{{"nested", {{"a", 1}}}}, json{{"list", json::array()}},
                          json{{"none", nullptr}}, json{{"big", std::string(4100, 'x')}}}) {
    // The trace is cut to 40 characters so that the 4100-character case does not flood the output.
    SCOPED_TRACE(bad.dump().substr(0, 40));
    const std::optional<Error> e = CheckRecord(bad);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, ErrorCode::InvalidRecord);
  }
}

// A score is judged by its value and not by its spelling: 150.0 and 1e5 are whole numbers and
// pass, 1.5 does not. The range is 0 to 100000 inclusive. Bodies that are not JSON at all also
// give InvalidScore, unlike the credentials below, where broken text gives InvalidJson.
TEST(Body, Scores) {
  struct Case {
    const char* body;
    std::int64_t score;  // -1: invalid_score
  };
  const Case cases[] = {
      {R"({"score":150})", 150},  {R"({"score":150.0})", 150}, {R"({"score":0})", 0},
      {R"({"score":1e5})", 100000}, {R"({"score":100000})", 100000}, {R"({"score":-0.0})", 0},
      {R"({"score":100001})", -1}, {R"({"score":-1})", -1},     {R"({"score":1.5})", -1},
      {R"({"score":"150"})", -1}, {R"({"score":true})", -1},    {R"({"score":null})", -1},
      {R"({"score":1e400})", -1}, {R"({"score":NaN})", -1},     {R"({"points":150})", -1},
      {R"({})", -1},              {R"([150])", -1},             {R"(150)", -1},
      {R"({"score":150)", -1},    {"", -1},                     {R"({"score":18446744073709551616})", -1},
      {R"({"score":[150]})", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Result<std::int64_t> r = ParseScoreBody(c.body);
    if (c.score < 0) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().code, ErrorCode::InvalidScore);
    } else {
      ASSERT_TRUE(r);
      EXPECT_EQ(r.value(), c.score);
    }
  }
}

// The two parsers differ on a missing or mistyped field: sign-up names the field at fault, while
// log-in answers InvalidJson for either. Text that cannot be parsed, or that holds no object, is
// InvalidJson for both.
TEST(Body, CredentialsAndDevices) {
  struct Case {
    const char* body;
    ErrorCode signUp;  // Internal: accepted
    ErrorCode logIn;
  };
  const Case cases[] = {
      {R"({"username":"zoki","password":"drums at dawn"})", ErrorCode::Internal, ErrorCode::Internal},
      {R"({"password":"drums at dawn"})", ErrorCode::InvalidUsername, ErrorCode::InvalidJson},
      {R"({"username":7,"password":"drums at dawn"})", ErrorCode::InvalidUsername, ErrorCode::InvalidJson},
      {R"({"username":"zoki"})", ErrorCode::InvalidPassword, ErrorCode::InvalidJson},
      {R"({"username":"zoki","password":null})", ErrorCode::InvalidPassword, ErrorCode::InvalidJson},
      {R"(["zoki","pw"])", ErrorCode::InvalidJson, ErrorCode::InvalidJson},
      {R"({"username":"zo)", ErrorCode::InvalidJson, ErrorCode::InvalidJson},
      {"{\"username\":\"zo\xff\",\"password\":\"drums at dawn\"}", ErrorCode::InvalidJson, ErrorCode::InvalidJson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Result<Credentials> s = ParseSignUpBody(c.body);
    // Success is mapped to Internal so that one comparison covers both outcomes of a row.
    EXPECT_EQ(s ? ErrorCode::Internal : s.error().code, c.signUp);
    const Result<Credentials> l = ParseLogInBody(c.body);
    EXPECT_EQ(l ? ErrorCode::Internal : l.error().code, c.logIn);
  }
  // Device ids of 32 to 128 characters are accepted, both ends included; the loop below tries 31
  // and 129.
  const std::string id32(32, 'd');
  EXPECT_TRUE(ParseDeviceBody(R"({"device_id":")" + id32 + "\"}"));
  EXPECT_TRUE(ParseDeviceBody(R"({"device_id":")" + std::string(128, 'd') + "\"}"));
  for (const std::string& bad : {R"({"device_id":")" + std::string(31, 'd') + "\"}",
                                 R"({"device_id":")" + std::string(129, 'd') + "\"}", std::string(R"({"device_id":12})"),
                                 std::string("{}"), std::string("nope")}) {
    const Result<std::string> r = ParseDeviceBody(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().code, ErrorCode::InvalidDeviceId);
  }
}

// The path is split at slashes before it is percent-decoded, so the %2F stays inside the third
// segment as "Test/x" and the count remains four.
TEST(Target, SegmentsAndQuery) {
  const std::optional<Target> t = ParseTarget("/v1/classes/Test%2Fx/records?limit=5&offset=&a+b=c%20d&bad=%zz");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->segments.size(), 4u);
  EXPECT_EQ(t->segments[2], std::optional<std::string>("Test/x"));
  // The last three arguments are the smallest value, the largest value and the default. The
  // default is used only when the parameter is absent: "missing" gives 7, whereas one that is
  // present but empty or malformed gives nullopt.
  EXPECT_EQ(QueryInteger(*t, "limit", 1, 100, 10), 5);
  EXPECT_EQ(QueryInteger(*t, "offset", 0, 100, 0), std::nullopt);  // given empty
  EXPECT_EQ(QueryInteger(*t, "missing", 0, 100, 7), 7);
  EXPECT_EQ(QueryInteger(*t, "bad", 0, 100, 7), std::nullopt);
  // A broken escape empties only its own segment; the target as a whole still parses, or the
  // dereference here would not be valid.
  EXPECT_EQ(ParseTarget("/a/%4")->segments[1], std::nullopt);
  EXPECT_FALSE(ParseTarget("http://example/abs"));
  EXPECT_FALSE(ParseTarget("*"));

  struct Case {
    const char* query;
    std::optional<std::int64_t> limit;
  };
  // A leading zero does not mean octal, so 010 is ten. A repeated parameter is refused instead of
  // one value being picked, and the twenty nines do not fit into 64 bits.
  const Case cases[] = {{"", 10},          {"limit=1", 1},     {"limit=100", 100}, {"limit=0", std::nullopt},
                        {"limit=101", std::nullopt}, {"limit=-1", std::nullopt}, {"limit=1.5", std::nullopt},
                        {"limit=abc", std::nullopt}, {"limit=+5", std::nullopt}, {"limit=5&limit=6", std::nullopt},
                        {"limit=99999999999999999999", std::nullopt}, {"limit=010", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(QueryInteger(*ParseTarget(std::string("/x?") + c.query), "limit", 1, 100, 10), c.limit);
  }
}

// The scheme is matched without regard to case and the spaces around the token are dropped;
// another scheme or a missing token gives nullopt.
TEST(Target, BearerHeader) {
  EXPECT_EQ(BearerToken("Bearer abc"), std::optional<std::string>("abc"));
  EXPECT_EQ(BearerToken("bearer  abc "), std::optional<std::string>("abc"));
  EXPECT_EQ(BearerToken("Basic abc"), std::nullopt);
  EXPECT_EQ(BearerToken("Bearer"), std::nullopt);
  EXPECT_TRUE(LooksLikeToken(std::string(43, 'A')));
  EXPECT_FALSE(LooksLikeToken(std::string(42, 'A')));
  // This string has the accepted length of 43, so it is the "=" that gets it refused.
  EXPECT_FALSE(LooksLikeToken(std::string(42, 'A') + "="));
}

}  // namespace
}  // namespace zoki::server
