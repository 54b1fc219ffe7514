// zoki-server as the image host, over HTTP: uploads from known client ids, the checks of the
// picture, the picture and its page, the limits; and the whole score post of the game against it.
#include <sodium.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>

#include "http/api.hpp"
#include "image/jpeg_check.hpp"
#include "support.hpp"

namespace zoki::server {
namespace {

using test::RawClient;
using test::Reply;
using test::ServerProcess;
using test::TestDatabase;

// The same id goes into the server's settings, the upload headers and the game's settings, and the
// tests search logs and output for it, so its text must be unlikely to turn up there by chance.
const std::string kClientId = "c1ient-1d-for-tests";
// The id stands second in the list, after a comma and a space, so a server that took just the
// first entry or kept the space would refuse the uploads. The other entry serves the per-client
// limit test.
const std::string kConfig = "image.client_ids = other-client, " + kClientId + "\n";

// A JPEG of a small gradient, made here.
std::string MakeJpeg(int w, int h, int quality = 80) {
  // Three bytes per pixel. The product is worked out in int before the cast, which is fine for the
  // small sides used here.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w * h * 3));
  // The bytes follow from the index alone, so equal arguments give the same picture on each run.
  // Values stay within 0 to 250: index 36 gives 252 % 251 = 1.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>((i * 7) % 251);
  tjhandle c = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and no flags the library allocates the output itself, which is why it goes
  // back through tjFree. The 0 after the width means rows without padding, w * 3 bytes each.
  tjCompress2(c, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
  // Copied with its explicit length, since JPEG data holds zero bytes, and before tjFree releases
  // the buffer.
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(c);
  return jpeg;
}

std::string Base64(const std::string& bytes) {
  // The encoded length includes the terminating null: 3 bytes of input need 4 characters and the
  // null, so 5.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops that null, which would otherwise be encoded into the form as %00. Empty input has length
  // 1 here and ends as an empty string.
  out.pop_back();
  return out;
}

// Percent-encodes everything but letters and digits. Base64 needs this in a form: a bare '+' would
// be read as a space, so it goes out as %2B, and '=' becomes %3D.
std::string Encoded(const std::string& text) {
  std::string out;
  // Room for the percent sign, two hex digits and the terminating null.
  char buf[4];
  for (const char ch : text) {
    // A negative char is not a valid argument for isalnum, and %02X would print it with eight
    // digits instead of two.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c)) {
      out += ch;
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string Form(const std::string& jpeg) { return "image=" + Encoded(Base64(jpeg)) + "&type=base64"; }

// The value is the whole header, scheme included, so that tests can send a wrong scheme or an
// empty value.
test::Headers Auth(const std::string& value) {
  return {{"Authorization", value}, {"Content-Type", "application/x-www-form-urlencoded"}};
}

// The error code of an XML error answer.
std::string XmlCode(const Reply& r) {
  std::smatch m;
  // The match points into the reply's body, so the group is copied out. Without a match the result
  // is empty, and the caller's comparison fails with the body printed.
  return std::regex_search(r.body, m, std::regex("<error code=\"([a-z_]+)\"")) ? m[1].str() : "";
}
std::string XmlLink(const Reply& r) {
  std::smatch m;
  return std::regex_search(r.body, m, std::regex("<link>([^<]*)</link>")) ? m[1].str() : "";
}

// Each TEST_P runs once per database kind named at the suite's instantiation. SetUp makes the
// database, but the test itself calls Start, because the settings differ from test to test; Upload
// and Get need that call first.
class ImageHostTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam());
    ZOKI_NEED_DB(*db_);
  }
  ServerProcess& Start(const std::string& extra = "") {
    server_ = std::make_unique<ServerProcess>(db_->url(), test::FastConfig() + kConfig + extra);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this method has
    // to return a reference.
    EXPECT_TRUE(server_->started()) << server_->Output();
    return *server_;
  }
  Reply Upload(const std::string& body, const std::string& auth = "Client-ID " + kClientId) {
    return test::Request(server_->port(), "POST", "/3/image.xml", body, Auth(auth));
  }
  Reply Get(const std::string& target) { return test::Request(server_->port(), "GET", target); }
  std::unique_ptr<TestDatabase> db_;
  // Declared after the database so that it is destroyed first: the server is gone before the
  // database it uses.
  std::unique_ptr<ServerProcess> server_;
};

TEST_P(ImageHostTest, AnUploadIsKeptAndServedWithItsPage) {
  // Request logging is switched on so that the search for the client id at the end has request
  // lines to look through.
  Start("log.requests = true\n");
  const std::string jpeg = MakeJpeg(64, 48);
  const Reply up = Upload(Form(jpeg));
  ASSERT_EQ(up.status, 200) << up.body;
  EXPECT_EQ(up.headers.at("content-type"), "application/xml");
  const std::string base = "http://127.0.0.1:" + std::to_string(server_->port());
  const std::string link = XmlLink(up);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test. It
  // also makes the link long enough for the substr that follows.
  ASSERT_EQ(link.rfind(base + "/i/", 0), 0u) << up.body;
  ASSERT_EQ(link.substr(link.size() - 4), ".jpg");
  EXPECT_NE(up.body.find("<width>64</width><height>48</height>"), std::string::npos) << up.body;
  const std::string path = link.substr(base.size());

  const Reply file = Get(path);
  ASSERT_EQ(file.status, 200);
  // Byte for byte the uploaded file: the host must not encode the picture again.
  EXPECT_EQ(file.body, jpeg);
  EXPECT_EQ(file.headers.at("content-type"), "image/jpeg");
  EXPECT_EQ(file.headers.at("x-content-type-options"), "nosniff");

  // The page has the picture's path without ".jpg".
  const Reply page = Get(path.substr(0, path.size() - 4));
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.headers.at("x-content-type-options"), "nosniff");
  EXPECT_NE(page.headers.at("content-security-policy").find("default-src 'none'"), std::string::npos);
  // The plain literals are wrapped in std::string because a braced list in a range-for needs one
  // element type throughout.
  for (const std::string& tag : {"<meta property=\"og:image\" content=\"" + link + "\">",
                                 std::string("<meta name=\"twitter:card\" content=\"summary_large_image\">"),
                                 "<meta name=\"twitter:image\" content=\"" + link + "\">", std::string("<img src=")}) {
    EXPECT_NE(page.body.find(tag), std::string::npos) << tag;
  }
  // Unknown ids, an encoded climb out of the directory, a real id with the wrong extension, and no
  // id at all. The real id is the 16 characters after "/i/".
  const std::vector<std::string> missing = {"/i/aaaaaaaaaaaaaaaa", "/i/aaaaaaaaaaaaaaaa.jpg",
                                            "/i/..%2F..%2Fetc%2Fpasswd", "/i/" + path.substr(3, 16) + ".png", "/i/"};
  for (const std::string& target : missing) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Get(target).status, 404);
  }
  // The path exists, so a wrong method is answered with 405 and not 404.
  EXPECT_EQ(test::Request(server_->port(), "POST", path).status, 405);
  EXPECT_EQ(server_->Output().find(kClientId), std::string::npos) << "the client id is a secret";
}

TEST_P(ImageHostTest, UploadsThatAreRefused) {
  // The address limit is raised because all these uploads come from one address and refused ones
  // count; otherwise later cases would get 429 instead of their own error.
  Start("image.max_bytes = 4096\nimage.max_side = 256\nlimit.images_per_address = 100\n");
  const std::string jpeg = MakeJpeg(32, 32);
  // One pixel over the side limit of 256, and low enough that its height cannot be the reason for
  // the refusal.
  const std::string wide = MakeJpeg(257, 8);
  // Just over the limit, so that the form itself is still within the body limit.
  std::string large;
  for (int side = 16; large.size() <= 4096; side += 2) large = MakeJpeg(side, side, 100);
  // Cases with a bad client id carry a good picture and the others a good id, so each has one
  // reason to fail. The damaged JPEG keeps its length and its last two bytes: size - 40 + 38 + 2 =
  // size.
  struct Case {
    const char* what;
    std::string auth;
    std::string body;
    int status;
    std::string code;
  } cases[] = {
      {"no client id", "", Form(jpeg), 401, "invalid_client"},
      {"an unknown client id", "Client-ID not-" + kClientId, Form(jpeg), 401, "invalid_client"},
      {"a prefix of the id", "Client-ID " + kClientId.substr(0, 5), Form(jpeg), 401, "invalid_client"},
      {"another scheme", "Bearer " + kClientId, Form(jpeg), 401, "invalid_client"},
      {"no type", "Client-ID " + kClientId, "image=" + Encoded(Base64(jpeg)), 400, "invalid_image"},
      {"another type", "Client-ID " + kClientId, "image=" + Encoded(Base64(jpeg)) + "&type=url", 400, "invalid_image"},
      {"no image", "Client-ID " + kClientId, "type=base64", 400, "invalid_image"},
      {"broken encoding", "Client-ID " + kClientId, "image=%zz&type=base64", 400, "invalid_image"},
      {"not Base64", "Client-ID " + kClientId, "image=%40%40%40%40&type=base64", 400, "invalid_image"},
      {"Base64 with a line break", "Client-ID " + kClientId,
       "image=" + Encoded(Base64(jpeg).insert(8, "\n")) + "&type=base64", 400, "invalid_image"},
      {"not a JPEG", "Client-ID " + kClientId, Form("GIF89a not a picture"), 400, "invalid_image"},
      {"a JPEG cut short", "Client-ID " + kClientId, Form(jpeg.substr(0, jpeg.size() / 2)), 400, "invalid_image"},
      {"a JPEG with its data damaged", "Client-ID " + kClientId,
       Form(jpeg.substr(0, jpeg.size() - 40) + std::string(38, '\xFF') + jpeg.substr(jpeg.size() - 2)), 400,
       "invalid_image"},
      {"too wide", "Client-ID " + kClientId, Form(wide), 400, "invalid_image"},
      {"too many bytes", "Client-ID " + kClientId, Form(large), 400, "invalid_image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = Upload(c.body, c.auth);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(XmlCode(r), c.code) << r.body;
    // The count comes first because at() throws on a missing header, which would end the loop
    // before the remaining cases.
    EXPECT_EQ(r.headers.count("content-type") ? r.headers.at("content-type") : "", "application/xml");
  }
  // More than the largest picture can need: refused before it is read.
  const Reply huge = Upload(std::string(Api::UploadBodyLimit(4096) + 1, 'x'));
  EXPECT_EQ(huge.status, 413);
  // The same picture is taken after all the refusals, so those came from what each case changed
  // and not from the settings.
  EXPECT_EQ(Upload(Form(jpeg)).status, 200);
}

TEST_P(ImageHostTest, UploadsAreLimitedPerAddressAndPerClientId) {
  {
    // With a limit of two, the refused upload and the good one use up the allowance, and the third
    // gets 429.
    Start("limit.images_per_address = 2\n");
    const std::string form = Form(MakeJpeg(16, 16));
    EXPECT_EQ(Upload(form, "Client-ID wrong").status, 401);  // refused ones count too
    EXPECT_EQ(Upload(form).status, 200);
    const Reply r = Upload(form);
    EXPECT_EQ(r.status, 429) << r.body;
    EXPECT_EQ(XmlCode(r), "rate_limited");
    EXPECT_FALSE(r.headers.at("retry-after").empty());
  }
  // A new database, so that uploads counted in the first half cannot affect the second. It must be
  // in place before Start, which reads its url.
  db_ = std::make_unique<TestDatabase>(GetParam());
  Start("limit.images_per_client = 1\n");
  const std::string form = Form(MakeJpeg(16, 16));
  EXPECT_EQ(Upload(form).status, 200);
  EXPECT_EQ(Upload(form).status, 429);
  // Same address, another id: this passes, so the 429 above was counted against the client id.
  EXPECT_EQ(Upload(form, "Client-ID other-client").status, 200);
}

// The lambda makes the database kind the last part of the test's name. Such names may hold
// letters, digits and underscores, so a new value has to keep to that.
INSTANTIATE_TEST_SUITE_P(Db, ImageHostTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(ImageHost, OnlySoManyUploadsAreReceivedAtOnce) {
  TestDatabase db("sqlite");
  // The tries below are uploads of their own: keep the per-address limit out of their way.
  ServerProcess server(db.url(), test::FastConfig() + kConfig +
                                     "image.uploads_at_once = 1\nlimit.images_per_address = 1000\n");
  ASSERT_TRUE(server.started()) << server.Output();
  const std::string form = Form(MakeJpeg(16, 16));
  // The length announced is that of the whole form, so after the head and ten bytes the server
  // still waits for the rest and the upload stays open.
  const std::string head = "POST /3/image.xml HTTP/1.1\r\nHost: x\r\nAuthorization: Client-ID " + kClientId +
                           "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n";
  // The first upload holds the one place once the server has read its head; until then (a loaded
  // machine) a second upload is simply taken, and when both heads come in together the second may
  // win and the first be the one refused: then the first starts again.
  std::unique_ptr<RawClient> first;
  Reply busy;
  for (int tries = 0; tries < 100; ++tries) {
    // The null test comes first so that the opening round makes the client without asking it
    // anything. Later rounds replace it when the server has closed its connection.
    if (!first || first->ClosedWithin(0)) {
      first = std::make_unique<RawClient>(server.port());
      first->Send(head + form.substr(0, 10));
    }
    usleep(20000);
    busy = test::Request(server.port(), "POST", "/3/image.xml", form, Auth("Client-ID " + kClientId));
    // Any answer but 200 ends the tries; the check after the loop then demands 503, so a different
    // error is not mistaken for a full house.
    if (busy.status != 200) break;
  }
  EXPECT_EQ(busy.status, 503) << busy.body;
  // Continues at byte 10, where the first part stopped, so the body comes to exactly the announced
  // length.
  first->Send(form.substr(10));
  EXPECT_EQ(first->ReadReply(30).status, 200);
  // The place is free again once the first upload has been answered.
  EXPECT_EQ(test::Request(server.port(), "POST", "/3/image.xml", form, Auth("Client-ID " + kClientId)).status, 200);
}

TEST(JpegCheck, HostileBytes) {
  const std::string good = MakeJpeg(40, 30);
  JpegSize size;
  std::string error;
  ASSERT_TRUE(CheckJpeg(good, 4096, size, error)) << error;
  EXPECT_EQ(size.width, 40);
  EXPECT_EQ(size.height, 30);
  // Every cut of the file, and every byte flipped in its headers: a refusal or a picture, never
  // a crash (the sanitizer build runs this too).
  for (std::size_t n = 0; n < good.size(); n += 7) CheckJpeg(good.substr(0, n), 4096, size, error);
  // Starts at 2 to leave the start-of-image marker alone, so that the check gets past it to the
  // headers. The XOR with a nonzero value changes each byte it meets: 0xFF becomes 0xA5. Results
  // are ignored, since some changed files may still be valid pictures.
  for (std::size_t at = 2; at < 700 && at < good.size(); ++at) {
    std::string bent = good;
    bent[at] = static_cast<char>(bent[at] ^ 0x5A);
    CheckJpeg(bent, 4096, size, error);
  }
  // A header that claims a picture far larger than its bytes.
  std::string claims = good;
  // The baseline frame header: two marker bytes, two of length, one of precision, then height at
  // offset 5 and width at offset 7, high byte first.
  const std::size_t sof = claims.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  claims[sof + 5] = '\x7F';  // height high byte
  claims[sof + 7] = '\x7F';  // width high byte
  EXPECT_FALSE(CheckJpeg(claims, 4096, size, error));
  // The height 30 is now 0x7F1E = 32542 and the width 40 is 0x7F28 = 32552. Both are over 4096 but
  // under 65535, so this second refusal cannot rest on the side limit.
  EXPECT_FALSE(CheckJpeg(claims, 65535, size, error));
}

// The game's whole score post, against a zoki-server started here: the headless game captures
// its screen at --screen, uploads it, and prints the compose page it opens.
TEST(ImageHost, TheGamesScorePostReachesTheHostAndOpensTheComposePage) {
  TestDatabase db("sqlite");
  ServerProcess server(db.url(), test::FastConfig() + kConfig);
  ASSERT_TRUE(server.started()) << server.Output();
  test::TempDir dir;
  // The unnamed stream closes at the end of the statement, so the script is fully on disk before
  // the game starts.
  std::ofstream(dir.path() + "/post.zs") << "frame 0.016 3\nclick TweetButton\ncall TweetFunction\nframe 0.016 1\n"
                                            "net wait 20\nframe 0.016 2\n";
  // The hashtags hold a space after the comma and an ampersand, to show that the one is trimmed
  // and the other escaped in the address.
  std::ofstream(dir.path() + "/game.conf") << "share.upload_url = http://127.0.0.1:" << server.port() << "\n"
                                           << "share.client_id = " << kClientId << "\n"
                                           << "share.hashtags = zoki, r&b\n"
                                           << "share.intent_url = https://social.zoki.test\n";
  // Error output goes to a file, so the pipe carries standard output alone. The paths are not
  // quoted, so the directory's name must hold no spaces or shell characters.
  const std::string command = std::string(ZOKI_GAME_BIN) + " --headless --screen 320x180 --data-dir " + dir.path() +
                              " --config " + dir.path() + "/game.conf --script " + dir.path() + "/post.zs 2>" +
                              dir.path() + "/err.txt";
  // The deleter closes the pipe if the test leaves early.
  std::unique_ptr<FILE, decltype(&pclose)> game(popen(command.c_str(), "r"), &pclose);
  ASSERT_TRUE(game);
  std::string out;
  std::array<char, 4096> buf;
  while (std::fgets(buf.data(), buf.size(), game.get())) out += buf.data();
  // The release keeps the deleter from closing the pipe a second time. By now the output has been
  // read to its end, so the game cannot be stuck on a full pipe.
  EXPECT_EQ(pclose(game.release()), 0) << out;
  std::ifstream errFile(dir.path() + "/err.txt");
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());

  // The press does nothing on the title (the result is not shown); the call posts once.
  std::smatch m;
  // Group 1 is the whole address, 2 the text and 3 the hashtags. The dot does not match a line
  // end, so the match stays within one line of output.
  ASSERT_TRUE(std::regex_search(out, m, std::regex("open (https://social\\.zoki\\.test/intent/tweet\\?text=(.*)"
                                                   "&hashtags=(.*))\n")))
      << out << err;
  EXPECT_EQ(m[3].str(), "zoki,r%26b");
  const std::string text = m[2].str();
  // The link as it looks inside the encoded text, with the space before it as %20.
  const std::string link = "%20http%3A%2F%2F127.0.0.1%3A" + std::to_string(server.port()) + "%2Fi%2F";
  const std::size_t at = text.find(link);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.rfind("NORMAL%E3%83%A2", 0), 0u) << text;
  // Takes all that follows the link's fixed part, so a length of 16 also shows that the id ends
  // the text.
  const std::string id = text.substr(at + link.size());
  ASSERT_EQ(id.size(), 16u) << text;

  const Reply file = test::Request(server.port(), "GET", "/i/" + id + ".jpg");
  ASSERT_EQ(file.status, 200);
  JpegSize size;
  std::string error;
  ASSERT_TRUE(CheckJpeg(file.body, 4096, size, error)) << error;
  // The size given with --screen, so the picture kept is the captured screen at full size.
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 180);
  EXPECT_EQ(test::Request(server.port(), "GET", "/i/" + id).status, 200);
  EXPECT_EQ(out.find(kClientId), std::string::npos);
  EXPECT_EQ(err.find(kClientId), std::string::npos) << err;
}

}  // namespace
}  // namespace zoki::server
