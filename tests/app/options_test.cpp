// The command line, and the numbers and files it names.
#include "app/options.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/decimal.hpp"

namespace zoki {
namespace {

// Feeds tables of inputs to ParseDecimal, ParseOptions and FileProblem and compares each answer
// with the one in its row. The rows share no state, and a failed check names its input and lets
// the remaining rows run. Only the last test touches the disk.
TEST(OptionsTest, DecimalNumbersOnlyAndTinyOnesReadAsTheirNearestValue) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"0.5", true, 0.5},   {"16", true, 16.0},    {"-3", true, -3.0},   {"+2.5", true, 2.5},
      {".25", true, 0.25},  {"1e-3", true, 1e-3},  {"1E2", true, 100.0}, {"1e-320", true, 1e-320},
      {"1e-400", true, 0.0}, {"0x10", false, 0},   {"0X1p4", false, 0},  {"inf", false, 0},
      {"nan", false, 0},    {"1e400", false, 0},   {"", false, 0},       {"1.5s", false, 0},
      {" 1", false, 0},     {"1e", false, 0},      {"--1", false, 0},    {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    // No accepted row has this value, so a parser that reports success without writing its result
    // fails the comparison.
    double value = -99.0;
    EXPECT_EQ(ParseDecimal(c.text, value), c.ok) << c.text;
    if (c.ok) {
      // Equality is exact: 1e-320 must survive as a subnormal and 1e-400 must become 0, while
      // 1e400, too large for a double, is refused.
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(OptionsTest, AnEmptyDataFolderAndANumberThatIsNotDecimalAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"zoki", "--headless", "--script", "s.zs", "--data-dir", ""}, "--data-dir needs the name of a folder"},
      {{"zoki", "--data-dir", ""}, "--data-dir needs the name of a folder"},
      {{"zoki", "--headless", "--script", "s.zs", "--data-dir", "d"}, ""},
      {{"zoki", "--quit-after", "0x10"}, "--quit-after needs a number of seconds"},
      {{"zoki", "--quit-after", "1e-320"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string error;
    const auto options = ParseOptions(c.args, error);
    EXPECT_EQ(options.has_value(), std::string(c.error).empty()) << error;
    // Only the start of the message is compared, so text may follow it; for an accepted row the
    // prefix is empty and matches whatever error holds.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
  }
}

TEST(OptionsTest, AFolderOrNothingIsNoFileToRead) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zoki-options-" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the line is on file before the
  // checks.
  std::ofstream((dir / "script.zs").string()) << "frame 0.1\n";
  struct Case {
    std::string path;
    const char* problem;
  } cases[] = {
      {(dir / "script.zs").string(), ""},
      {"/dev/null", ""},
      {dir.string(), "it is a folder"},
      {(dir / "missing.zs").string(), "No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileProblem(c.path), c.problem) << c.path;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zoki
