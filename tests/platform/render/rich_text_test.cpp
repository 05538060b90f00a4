/*
 * Checks how marked-up text is parsed into styled runs and how text is laid out as lines of placed
 * glyphs. The run tests go through a helper that parses at a base size of 60 and compares text,
 * size and weight, while colours are checked on the parser directly. The layout tests pass
 * settings and a box to LayoutText and read lines, pens, extent and scale from the result. The
 * last test covers UTF-8 decoding, through layout and by calling the decoder.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/text_layout.h"

namespace marksman::platform {
namespace {

// Colour is left out because it has a test of its own.
struct WantedRun {
  std::string text;
  float size;
  bool bold;
};

std::vector<WantedRun> Runs(std::string_view text, float base = 60.0f) {
  std::vector<RichRun> runs;
  ParseRichText(text, base, glm::vec4(1.0f), false, runs);
  std::vector<WantedRun> out;
  for (const RichRun& r : runs) out.push_back({std::string(r.text), r.size, r.bold});
  return out;
}

// The trace names the input in every failure, and the count is asserted first because the loop
// indexes both lists.
void ExpectRuns(std::string_view text, const std::vector<WantedRun>& want) {
  SCOPED_TRACE(std::string(text));
  std::vector<WantedRun> got = Runs(text);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << i;
    EXPECT_EQ(got[i].size, want[i].size) << i;
    EXPECT_EQ(got[i].bold, want[i].bold) << i;
  }
}

TEST(RichText, TagsChangeSizeAndWeightAndCloseBackToWhatWasBefore) {
  ExpectRuns("1\n<size=-20>Level</size>", {{"1\n", 60, false}, {"Level", 40, false}});
  ExpectRuns("<size=+12>big</size> <size=30>abs</size>", {{"big", 72, false}, {" ", 60, false}, {"abs", 30, false}});
  // A signed size counts from the enclosing size, not the base: 60 + 10 = 70, then 70 - 30 = 40.
  // Each closing tag goes back one level, to 70 and then 60.
  ExpectRuns("<size=+10>a<size=-30>b</size>c</size>d",
             {{"a", 70, false}, {"b", 40, false}, {"c", 70, false}, {"d", 60, false}});
  ExpectRuns("<b>Rich</b> text", {{"Rich", 60, true}, {" text", 60, false}});
  // Bold nests, so y stays bold after the inner tag closes. A tag also ends the run, even when the
  // style on both sides is the same.
  ExpectRuns("<b><b>x</b>y</b>z", {{"x", 60, true}, {"y", 60, true}, {"z", 60, false}});
  // The slant tag is recognised and removed, but changes neither size nor weight.
  ExpectRuns("<i>slanted</i>", {{"slanted", 60, false}});
  // Sizes never reach zero or below.
  ExpectRuns("<size=-100>tiny</size>", {{"tiny", 1, false}});
}

TEST(RichText, AnythingThatIsNotAKnownTagIsShownAsWritten) {
  ExpectRuns("a < b", {{"a < b", 60, false}});
  // Unknown tags stay in the text and do not split the run.
  ExpectRuns("<foo>x</foo>", {{"<foo>x</foo>", 60, false}});
  ExpectRuns("<size=+5 unclosed", {{"<size=+5 unclosed", 60, false}});
  ExpectRuns("<size=abc>x", {{"<size=abc>x", 60, false}});
  // Five hex digits are not an accepted colour length, so the tag stays as text.
  ExpectRuns("<color=#12345>x", {{"<color=#12345>x", 60, false}});
  // A closing tag with nothing open is dropped quietly.
  ExpectRuns("x</size></b></color>y", {{"x", 60, false}, {"y", 60, false}});
  // Stripping removes the tags alone; the space before the line break stays.
  EXPECT_EQ(StripRichText("YOU HAVE GOT <color=#FFD700>50</color> COINS. \nENJOY."), "YOU HAVE GOT 50 COINS. \nENJOY.");
}

TEST(RichText, ColoursComeInHexAndByName) {
  struct Case {
    const char* text;
    glm::vec4 color;
  } cases[] = {
      {"<color=#ff0000>x</color>", {1, 0, 0, 1}},
      {"<color=#00FF0080>x</color>", {0, 1, 0, 128.0f / 255.0f}},
      {"<color=#00f>x</color>", {0, 0, 1, 1}},
      {"<color=\"#ffffff\">x</color>", {1, 1, 1, 1}},
      {"<color=yellow>x</color>", {1, 0.92f, 0.016f, 1}},
  };
  for (const Case& c : cases) {
    std::vector<RichRun> runs;
    // The base colour is half grey and half transparent, so a tag that failed to set a channel
    // would show. Colours without alpha must come out with alpha 1, not 0.5.
    ParseRichText(c.text, 10.0f, glm::vec4(0.5f), false, runs);
    ASSERT_EQ(runs.size(), 1u) << c.text;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(runs[0].color[k], c.color[k], 1e-3f) << c.text << " " << k;
  }
}

TEST(TextLayout, TheLevelLabelShowsItsNumberAboveASmallerWord) {
  TextSettings s;
  s.fontSize = 60.0f;
  s.richText = true;
  s.alignment = TextAlign::MiddleCenter;
  TextLayout layout;
  LayoutText("12\n<size=-20>Level</size>", s, {150.0f, 150.0f}, layout);
  ASSERT_EQ(layout.lines.size(), 2u);
  // Two digits and five letters: the line break makes no glyph, so the L is at index 2.
  ASSERT_EQ(layout.glyphs.size(), 7u);
  EXPECT_EQ(layout.glyphs[0].codepoint, U'1');
  EXPECT_EQ(layout.glyphs[0].size, 60.0f);
  EXPECT_EQ(layout.glyphs[2].codepoint, U'L');
  EXPECT_EQ(layout.glyphs[2].size, 40.0f);
  // The number sits above the word, both centred in the button.
  EXPECT_GT(layout.glyphs[0].pen.y, layout.glyphs[2].pen.y + 30.0f);
  EXPECT_LT(layout.lines[1].height, layout.lines[0].height);
  for (const TextLine& line : layout.lines) {
    float left = layout.glyphs[line.firstGlyph].pen.x;
    // Half of the 150-wide box is 75, and each line is centred on it separately.
    EXPECT_NEAR(left + line.width * 0.5f, 75.0f, 0.5f);
  }
  // The block is centred vertically.
  float top = layout.lines[0].baseline + 60.0f * FontAtlas::Shared().Ascent(FontStyle::Regular);
  // Y grows upwards, so the bottom is the top less the block's height. Equal margins mean 150 -
  // top equals bottom, which the next check states with the signs turned.
  float bottom = top - layout.extent.y;
  EXPECT_NEAR(top - 150.0f, -bottom, 0.5f);
}

TEST(TextLayout, LongTextWrapsAtSpacesAndShrinksToFitWhenAsked) {
  TextSettings s;
  s.fontSize = 40.0f;
  s.alignment = TextAlign::UpperLeft;
  TextLayout layout;
  const std::string message = "NO INTERNET CONNECTION AVAILABLE. \nPLEASE TRY LATER.";
  LayoutText(message, s, {420.0f, 400.0f}, layout);
  ASSERT_GE(layout.lines.size(), 3u);
  for (const TextLine& line : layout.lines) EXPECT_LE(line.width, 420.0f + 0.01f);
  // Lines break between words, never inside one.
  auto lineText = [&](const TextLine& line) {
    std::string t;
    for (std::uint32_t k = 0; k < line.glyphCount; ++k) t += static_cast<char>(layout.glyphs[line.firstGlyph + k].codepoint);
    return t;
  };
  // Spaces make no glyphs, so two words on one line read back joined.
  EXPECT_EQ(lineText(layout.lines[0]), "NOINTERNET");
  EXPECT_EQ(lineText(layout.lines[1]), "CONNECTION");
  EXPECT_EQ(lineText(layout.lines[2]), "AVAILABLE.");

  s.wrap = false;
  LayoutText(message, s, {420.0f, 400.0f}, layout);
  EXPECT_EQ(layout.lines.size(), 2u);  // only the written break
  EXPECT_GT(layout.extent.x, 420.0f);

  // Wrapping is still off, so the text can fit the 420 width only by scaling down.
  s.bestFit = true;
  s.minFontSize = 10.0f;
  LayoutText(message, s, {420.0f, 400.0f}, layout);
  EXPECT_LT(layout.scale, 1.0f);
  EXPECT_LE(layout.extent.x, 420.5f);
  // The fitted size must stay above 12, clear of the minimum of 10: shrinking straight to the
  // minimum would fail.
  EXPECT_GT(layout.scale * 40.0f, 12.0f);
}

TEST(TextLayout, Utf8AndBadBytesDecodeOneCharacterEach) {
  TextSettings s;
  TextLayout layout;
  LayoutText("caf\xC3\xA9 \xFF!", s, {1000.0f, 100.0f}, layout);
  // Six glyphs: c, a, f, the two-byte é, one replacement for the bad byte, and the exclamation
  // mark. The space adds none.
  ASSERT_EQ(layout.glyphs.size(), 6u);
  EXPECT_EQ(layout.glyphs[3].codepoint, U'\u00E9');
  EXPECT_EQ(layout.glyphs[4].codepoint, U'\uFFFD');
  std::string cut = "ab\xE2\x82";  // a character cut short at the end
  std::size_t i = 2;
  // The decoder moves the index itself: the two leftover bytes give one replacement character and
  // take it from 2 to 4, the end of the string.
  EXPECT_EQ(DecodeUtf8(cut, i), U'\uFFFD');
  EXPECT_EQ(i, cut.size());
}

}  // namespace
}  // namespace marksman::platform
