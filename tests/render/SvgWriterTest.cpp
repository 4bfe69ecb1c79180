/*
 * Feeds line segments to an rtl::SvgWriter and checks the text that Finish returns. The join cases
 * go through Draw and PolylinePoints, which reduce a document to its point lists, so they don't
 * depend on the markup around the lines. The other tests compare a whole document or search it for
 * single attributes, covering the frame, the ground and the stroke. The last suite fills a writer
 * to its segment limit and checks the error that the next segment raises.
 */
#include "runtime/SvgWriter.h"

#include <gtest/gtest.h>

#include <string_view>
#include <string>
#include <vector>

#include "runtime/Errors.h"

namespace {

struct Segment {
  double X1, Y1, X2, Y2;
};

// Returns the text between each opening and closing marker, in document order. The search resumes
// inside the points just read, which is enough to move past their opening marker. An unterminated
// polyline ends the search and is left out, so a case expecting it fails.
std::vector<std::string> PolylinePoints(const std::string& document) {
  static constexpr std::string_view open = "<polyline points=\"", close = "\"/>";
  std::vector<std::string> found;
  for (std::size_t at = document.find(open); at != std::string::npos; at = document.find(open, at)) {
    at += open.size();
    const std::size_t end = document.find(close, at);
    if (end == std::string::npos) break;
    found.push_back(document.substr(at, end - at));
  }
  return found;
}

// Keeps the order of the segments, since joining depends on which one came before. The frame drawn
// here is a rect, so it adds nothing to what PolylinePoints finds.
std::string Draw(const std::vector<Segment>& segments) {
  rtl::SvgWriter writer(400, 400, true, rtl::clBlue);
  for (const Segment& s : segments) writer.AddSegment(s.X1, s.Y1, s.X2, s.Y2);
  return writer.Finish();
}

struct JoinCase {
  const char* Name;
  std::vector<Segment> Segments;
  std::vector<std::string> Polylines;
};

class SvgWriterJoin : public testing::TestWithParam<JoinCase> {};

// A run of n segments gives n + 1 points, even where they coincide: two zero-length segments at
// 7,7 print 7.5,7.5 three times. Coordinates are shifted first, then rounded to at most three
// decimals without trailing zeros: 0.1234 becomes 0.6234 and prints 0.623, while -0.5004 becomes
// -0.0004 and prints 0, not -0.
TEST_P(SvgWriterJoin, WritesOnePolylinePerRunOfJoinedSegments) {
  EXPECT_EQ(PolylinePoints(Draw(GetParam().Segments)), GetParam().Polylines);
}

// Points move by half a unit onto the pixel centres.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgWriterJoin,
    testing::Values(
        JoinCase{"None", {}, {}}, JoinCase{"One", {{10, 390, 200, 295}}, {"10.5,390.5 200.5,295.5"}},
        JoinCase{"Joined",
                 {{10, 390, 200, 295}, {200, 295, 390, 200}, {390, 200, 10, 10}},
                 {"10.5,390.5 200.5,295.5 390.5,200.5 10.5,10.5"}},
        JoinCase{"Apart", {{0, 0, 1, 1}, {2, 2, 3, 3}}, {"0.5,0.5 1.5,1.5", "2.5,2.5 3.5,3.5"}},
        JoinCase{"BackToTheStartOfABranch",
                 {{0, 0, 1, 0}, {1, 0, 2, 0}, {0, 0, 0, 1}, {0, 1, 0, 2}},
                 {"0.5,0.5 1.5,0.5 2.5,0.5", "0.5,0.5 0.5,1.5 0.5,2.5"}},
        JoinCase{"ZeroLength", {{7, 7, 7, 7}, {7, 7, 7, 7}}, {"7.5,7.5 7.5,7.5 7.5,7.5"}},
        // Only an exact match joins: points that print alike but differ do not.
        JoinCase{"NearlyJoined", {{0, 0, 1, 1}, {1.0000001, 1, 2, 2}}, {"0.5,0.5 1.5,1.5", "1.5,1.5 2.5,2.5"}},
        JoinCase{"Numbers",
                 {{0.1234, -0.5, 12.25, -0.5004}, {12.25, -0.5004, 1e-9, 16383.4994}},
                 {"0.623,0 12.75,0 0.5,16383.999"}},
        JoinCase{"OutsideTheCanvas", {{-20.75, 500, 1e6, -3}}, {"-20.25,500.5 1000000.5,-2.5"}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.Name); });

// Compares the full text, so a change in attribute order or line breaks fails here too. The frame
// is inset by 0.5 and measures 399 by 299, which keeps its one-unit stroke exactly within the 400
// by 300 canvas.
TEST(SvgWriter, DocumentIsTheCanvasWithFrameAndLineColour) {
  rtl::SvgWriter writer(400, 300, true, rtl::RGBColor(0x12, 0xab, 0x3c));
  writer.AddSegment(10, 20, 30, 40);
  EXPECT_EQ(writer.Finish(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\" viewBox=\"0 0 400 300\">\n"
            "<rect width=\"400\" height=\"300\" fill=\"#ffffff\"/>\n"
            "<rect x=\"0.5\" y=\"0.5\" width=\"399\" height=\"299\" fill=\"none\" stroke=\"#000000\" "
            "stroke-width=\"1\"/>\n"
            "<g fill=\"none\" stroke=\"#12ab3c\" stroke-width=\"1\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\">\n"
            "<polyline points=\"10.5,20.5 30.5,40.5\"/>\n"
            "</g>\n</svg>\n");
}

// With no segments added, the line colour is still written. Black is used only by the frame's
// stroke, so its absence shows that there is no frame.
TEST(SvgWriter, WithoutFrameHasOnlyTheGround) {
  rtl::SvgWriter writer(16384, 16384, false, rtl::clBlue);
  const std::string document = writer.Finish();
  EXPECT_NE(document.find("viewBox=\"0 0 16384 16384\""), std::string::npos);
  EXPECT_NE(document.find("<rect width=\"16384\" height=\"16384\" fill=\"#ffffff\"/>"), std::string::npos);
  EXPECT_EQ(document.find("stroke=\"#000000\""), std::string::npos);
  EXPECT_NE(document.find("stroke=\"#0000ff\""), std::string::npos);
}

TEST(SvgWriter, StyleSetsTheStrokeWidthAndTheGround) {
  rtl::SvgWriter coloured(100, 100, false, rtl::clBlue, rtl::SvgWriter::DefaultMaxSegments,
                          {2.75, true, rtl::RGBColor(0x10, 0x20, 0x30)});
  const std::string document = coloured.Finish();
  EXPECT_NE(document.find("<rect width=\"100\" height=\"100\" fill=\"#102030\"/>"), std::string::npos);
  EXPECT_NE(document.find("stroke=\"#0000ff\" stroke-width=\"2.75\""), std::string::npos);
  // A clear ground has no rectangle; the frame keeps its own.
  rtl::SvgWriter clear(100, 100, true, rtl::clBlue, rtl::SvgWriter::DefaultMaxSegments, {1, false, std::nullopt});
  const std::string bare = clear.Finish();
  // Matches the ground alone: the frame's rect starts with its x attribute.
  EXPECT_EQ(bare.find("<rect width="), std::string::npos);
  EXPECT_NE(bare.find("<rect x=\"0.5\" y=\"0.5\""), std::string::npos);
}

struct LimitCase {
  std::uint64_t Max;
  const char* Message;
};

class SvgWriterLimit : public testing::TestWithParam<LimitCase> {};

// The segments run end to end, so they would join into one polyline; the limit therefore counts
// segments, not polylines. With a maximum of 0 the loop adds nothing and the very first segment is
// refused.
TEST_P(SvgWriterLimit, TakesTheMaximumAndRefusesTheNextSegment) {
  rtl::SvgWriter writer(400, 400, true, rtl::clBlue, GetParam().Max);
  for (std::uint64_t i = 0; i < GetParam().Max; ++i) writer.AddSegment(double(i), 0, double(i + 1), 0);
  EXPECT_EQ(writer.Segments(), GetParam().Max);
  try {
    writer.AddSegment(0, 0, 1, 1);
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), GetParam().Message);
  }
  // A refused segment leaves the count as it was.
  EXPECT_EQ(writer.Segments(), GetParam().Max);
}

INSTANTIATE_TEST_SUITE_P(Limits, SvgWriterLimit,
                         testing::Values(LimitCase{0, "線分が SVG の上限 0 本を超えています"},
                                         LimitCase{1, "線分が SVG の上限 1 本を超えています"},
                                         LimitCase{1000, "線分が SVG の上限 1000 本を超えています"}));

}  // namespace
