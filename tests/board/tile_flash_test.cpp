// The tile flash: its colours, its four fading stages and their length at the tempo of the moment.
#include "board_fixture.hpp"

namespace zoki::board_test {
namespace {

class TileFlashTest : public BoardTest {
 protected:
  void SetUp() override { Load(1); }

  /// The cell's alpha after each of `frames` frames of `dt`.
  std::vector<int> Alphas(std::int32_t cell, float dt, int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
      Frame(dt);
      out.push_back(Alpha(CellImage(cell)));
    }
    return out;
  }
};

TEST_F(TileFlashTest, FadesInFourStagesOfHalfASixteenth) {
  // Half a sixteenth is 1/16 s at 120 BPM and 1/32 s at 240; frames of a quarter of a stage
  // show each change on the frame it falls in.
  struct Case {
    float bpm, dt;
  };
  for (const Case c : {Case{120.0f, 1.0f / 64.0f}, Case{240.0f, 1.0f / 128.0f}}) {
    SCOPED_TRACE(testing::Message() << c.bpm << " BPM");
    Load(1);
    gm().BPM = c.bpm;
    gm().TileFlash(3, 12);
    EXPECT_EQ(CellImage(12).color, Color32(206, 241, 0, 215)) << "lit at once";
    const std::vector<int> want{215, 215, 215, 161, 161, 161, 161, 107, 107, 107, 107, 53, 53, 53, 53, 0, 0, 0};
    EXPECT_EQ(Alphas(12, c.dt, 18), want);
    EXPECT_EQ(CellImage(12).color, Color32(206, 241, 0, 0)) << "ends transparent in its colour";
  }
}

TEST_F(TileFlashTest, ColoursByNumberAndWhiteForAnyOther) {
  struct Case {
    std::int32_t number;
    int r, g, b;
  };
  const Case cases[] = {{1, 214, 0, 196}, {2, 0, 191, 255},   {3, 206, 241, 0},   {4, 255, 0, 12},
                        {5, 0, 204, 129}, {0, 255, 255, 255}, {6, 255, 255, 255}, {-1, 255, 255, 255}};
  std::int32_t cell = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour " << c.number);
    gm().TileFlash(c.number, cell);
    EXPECT_EQ(CellImage(cell).color, Color32(c.r, c.g, c.b, 215));
    ++cell;
  }
  // White fades through the same stages.
  EXPECT_EQ(Alphas(6, 1.0f / 16.0f, 4), (std::vector<int>{161, 107, 53, 0}));
}

TEST_F(TileFlashTest, AFasterTempoShortensTheWaitsThatBeginAfterIt) {
  gm().BPM = 120.0f;
  gm().TileFlash(1, 30);
  Frame(1.0f / 32.0f);
  gm().BPM = 240.0f;  // during the first wait, which keeps its 1/16 s
  EXPECT_EQ(Alphas(30, 1.0f / 32.0f, 5), (std::vector<int>{161, 107, 53, 0, 0}));
}

TEST_F(TileFlashTest, CellsOutsideTheBoardAreIgnored) {
  for (std::int32_t cell : {0, 41, -5}) gm().TileFlash(1, cell);
  Frame();
  SUCCEED();
}

TEST_F(TileFlashTest, AWalkersFlashRunsOnAfterTheWalkerIsGone) {
  gm().TitleClick();
  zoki().HitFlag = 1;
  gm().NowBeatFlag = 1;
  PlaceWalker(1);
  engine.random.Force({3});
  const float dt = 1.0f / 240.0f;
  RunToFlag(2, dt);  // the walker's first frame: it enters on 17 at sixteenth 0
  ASSERT_EQ(Alpha(CellImage(17)), 215);
  gm().ZokiPosition = board::kGuitarCell;  // the guitar removes every walker in the next frame
  Frame(dt);
  EXPECT_TRUE(Walkers().empty());
  // 7.5 / 121 s a stage: the flash goes on to its end on its own schedule.
  std::vector<int> seen;
  for (int i = 0; i < 80; ++i) {
    Frame(dt);
    if (seen.empty() || seen.back() != Alpha(CellImage(17))) seen.push_back(Alpha(CellImage(17)));
  }
  EXPECT_EQ(seen, (std::vector<int>{215, 161, 107, 53, 0}));
}

}  // namespace
}  // namespace zoki::board_test
