// zoki-server --static: which paths are served from the folder and how, without a socket.
#include "http/static_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zoki::server {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before this returns.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Names are compared exactly, case included, and the first match wins. A missing header gives an
// empty string, the same as a header with no value.
std::string Header(const HttpResponse& r, const std::string& name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return {};
}

// Builds a small tree for each test: page is the folder served, and outside.txt lies beside it as
// the target that escaping paths try to reach.
class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("zoki-static-" + std::to_string(::getpid()));
    // A run that ended before TearDown may have left a folder under the same process id, and
    // create_symlink throws if the link is already there.
    fs::remove_all(base_);
    Write(base_ / "page/index.html", "<html>");
    Write(base_ / "page/zoki.wasm", "wasm bytes");
    // This is not real gzip data. Its text differs from the plain file's, so the body alone tells
    // which of the two was served.
    Write(base_ / "page/zoki.wasm.gz", "packed");
    Write(base_ / "page/assets/sprites/a b.png", "png");
    Write(base_ / "page/.build/secret.txt", "private");
    Write(base_ / "page/.hidden", "private");
    Write(base_ / "outside.txt", "outside");
    fs::create_symlink(base_ / "outside.txt", base_ / "page/link.txt");
    fs::create_directories(base_ / "page/empty");
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

TEST_F(StaticFilesTest, ServesOnlyFilesInsideTheFolder) {
  const StaticFiles files((base_ / "page").string());
  ASSERT_TRUE(files.ok());
  // A null body marks a refused path, for which only the status is checked.
  const struct {
    const char* target;
    int status;
    const char* body;
    const char* type;
  } cases[] = {
      {"/", 200, "<html>", "text/html; charset=utf-8"},
      {"/index.html?v=3", 200, "<html>", "text/html; charset=utf-8"},
      {"/zoki.wasm", 200, "wasm bytes", "application/wasm"},
      {"/assets/sprites/a%20b.png", 200, "png", "image/png"},
      {"/assets//sprites/a%20b.png", 200, "png", "image/png"},
      {"/../outside.txt", 404, nullptr, nullptr},
      {"/%2e%2e/outside.txt", 404, nullptr, nullptr},
      {"/assets/..%2f..%2foutside.txt", 404, nullptr, nullptr},
      {"/link.txt", 404, nullptr, nullptr},  // a link that leads out of the folder
      {"/.build/secret.txt", 404, nullptr, nullptr},
      {"/.hidden", 404, nullptr, nullptr},
      {"/empty", 404, nullptr, nullptr},  // a folder without index.html: no listing
      {"/assets/", 404, nullptr, nullptr},
      {"/nothing.js", 404, nullptr, nullptr},
      {"/a%00b", 404, nullptr, nullptr},
      {"/a%zz", 404, nullptr, nullptr},
      {"/a%5c..%5coutside.txt", 404, nullptr, nullptr},
      {"relative", 404, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The last two fields stay empty here: the accepted encodings and the ETag the client already
    // holds.
    const HttpResponse r = files.Serve({"GET", c.target, "", ""});
    EXPECT_EQ(r.status, c.status);
    if (c.body) {
      EXPECT_EQ(r.body, c.body);
      EXPECT_EQ(Header(r, "Content-Type"), c.type);
      EXPECT_EQ(Header(r, "Cache-Control"), "no-cache");
    }
  }
  EXPECT_EQ(files.Serve({"POST", "/", "", ""}).status, 405);
}

TEST_F(StaticFilesTest, GzipHeadAndRevalidation) {
  const StaticFiles files((base_ / "page").string());
  // The packed bytes go out under the type of the plain file, with gzip named only as the
  // encoding.
  const HttpResponse packed = files.Serve({"GET", "/zoki.wasm", "gzip, deflate, br", ""});
  EXPECT_EQ(packed.body, "packed");
  EXPECT_EQ(Header(packed, "Content-Encoding"), "gzip");
  EXPECT_EQ(Header(packed, "Content-Type"), "application/wasm");
  EXPECT_EQ(files.Serve({"GET", "/zoki.wasm", "br", ""}).body, "wasm bytes");
  // A quality of 0 means the client refuses gzip, so finding the word in the header is not enough
  // to send the packed copy.
  EXPECT_EQ(files.Serve({"GET", "/zoki.wasm", "gzip;q=0", ""}).body, "wasm bytes");
  EXPECT_EQ(files.Serve({"GET", "/index.html", "gzip", ""}).body, "<html>");  // no packed copy

  const HttpResponse head = files.Serve({"HEAD", "/zoki.wasm", "", ""});
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.headOnly);
  // HEAD reports the length GET would send, here 10, while the body stays empty.
  EXPECT_EQ(head.contentLength, std::string("wasm bytes").size());
  EXPECT_TRUE(head.body.empty());

  // Sending the tag back unchanged must give 304 with no body.
  const std::string etag = Header(files.Serve({"GET", "/zoki.wasm", "", ""}), "ETag");
  ASSERT_FALSE(etag.empty());
  const HttpResponse again = files.Serve({"GET", "/zoki.wasm", "", etag});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
}

TEST(StaticFiles, RefusesWhatIsNoFolder) {
  // A bad folder is reported through ok(), not by an exception from the constructor.
  EXPECT_FALSE(StaticFiles("/no/such/folder").ok());
}

}  // namespace
}  // namespace zoki::server
