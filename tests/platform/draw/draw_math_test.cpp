// Drawing arithmetic: colour clamping, fill cropping and the rotation's sign.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/draw/draw_math.hpp"

namespace zoki::draw {
namespace {

TEST(DrawMathTest, ChannelsAreClampedToAByteOnlyWhenDrawn) {
  struct Case {
    float value;
    int expect;
  } cases[] = {
      {-0.6f, 0},   // a pulsing label's lowest alpha
      {0.0f, 0},    {0.5f, 128}, {127.0f / 255.0f, 127}, {1.0f, 255},
      {2.2f, 255},  // a pulsing label's highest alpha
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ChannelByte(c.value), c.expect);
  }
}

TEST(DrawMathTest, FillCropsSourceAndDestinationAlike) {
  const PixelRect dst{100.0f, 50.0f, 200.0f, 80.0f};
  struct Case {
    Image::FillMethod method;
    float amount;
    bool empty;
    SourceRect src;
    PixelRect dst;
  } cases[] = {
      {Image::FillMethod::Horizontal, 1.0f, false, {0, 0, 64, 32}, dst},
      {Image::FillMethod::Horizontal, 1.5f, false, {0, 0, 64, 32}, dst},
      {Image::FillMethod::Horizontal, 0.5f, false, {0, 0, 32, 32}, {100.0f, 50.0f, 100.0f, 80.0f}},
      {Image::FillMethod::Horizontal, 0.25f, false, {0, 0, 16, 32}, {100.0f, 50.0f, 50.0f, 80.0f}},
      // The title wipe lowers the amount in steps of 0.02 and may end a hair below zero.
      {Image::FillMethod::Horizontal, -0.02f, true, {0, 0, 0, 32}, {100.0f, 50.0f, 0.0f, 80.0f}},
      {Image::FillMethod::Horizontal, 0.0f, true, {0, 0, 0, 32}, {100.0f, 50.0f, 0.0f, 80.0f}},
      // Vertical fills from the bottom.
      {Image::FillMethod::Vertical, 0.25f, false, {0, 24, 64, 8}, {100.0f, 110.0f, 200.0f, 20.0f}},
      // Radial is drawn as horizontal.
      {Image::FillMethod::Radial360, 0.5f, false, {0, 0, 32, 32}, {100.0f, 50.0f, 100.0f, 80.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(c.method) << " amount " << c.amount);
    const FillCrop crop = CropForFill(c.method, c.amount, 64, 32, dst);
    EXPECT_EQ(crop.empty, c.empty);
    if (c.empty) continue;
    EXPECT_EQ(crop.src.x, c.src.x);
    EXPECT_EQ(crop.src.y, c.src.y);
    EXPECT_EQ(crop.src.w, c.src.w);
    EXPECT_EQ(crop.src.h, c.src.h);
    EXPECT_FLOAT_EQ(crop.dst.x, c.dst.x);
    EXPECT_FLOAT_EQ(crop.dst.y, c.dst.y);
    EXPECT_FLOAT_EQ(crop.dst.w, c.dst.w);
    EXPECT_FLOAT_EQ(crop.dst.h, c.dst.h);
    // Whatever shows, it turns about the centre of the whole rectangle.
    EXPECT_FLOAT_EQ(crop.dst.x + crop.pivotX, dst.cx());
    EXPECT_FLOAT_EQ(crop.dst.y + crop.pivotY, dst.cy());
  }
  EXPECT_TRUE(CropForFill(Image::FillMethod::Horizontal, std::numeric_limits<float>::quiet_NaN(), 64, 32, dst).empty);
}

TEST(DrawMathTest, WorldTurnsCounterClockwiseScreenClockwise) {
  EXPECT_DOUBLE_EQ(ScreenAngle(60.0f), -60.0);
  EXPECT_DOUBLE_EQ(ScreenAngle(-90.0f), 90.0);
}

}  // namespace
}  // namespace zoki::draw
