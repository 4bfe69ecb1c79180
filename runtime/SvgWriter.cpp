#include "runtime/SvgWriter.h"

#include <charconv>
#include <cstdio>

#include "runtime/Errors.h"
#include "runtime/NumberConversion.h"

namespace rtl {

namespace {

std::string HexColor(TColor color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", RedOf(color), GreenOf(color), BlueOf(color));
  return text;
}

// A bitmap pixel (c, r) covers the unit square from (c, r), so the line
// through its centre lies half a unit further on. Three decimals keep the
// error far below a pixel on the largest canvas.
void AppendNumber(std::string& text, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.5, std::chars_format::fixed, 3);
  char* end = result.ptr;
  if (result.ec != std::errc()) {  // not finite: keep the document well-formed
    text += '0';
    return;
  }
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
    text += '0';
    return;
  }
  text.append(buffer, end);
}

}  // namespace

SvgWriter::SvgWriter(int width, int height, bool frame, TColor lineColor, std::uint64_t maxSegments,
                     const PictureStyle& style)
    : maxSegments_(maxSegments) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  text_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
          w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  if (style.Background)
    text_ += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" + HexColor(*style.Background) + "\"/>\n";
  if (frame) {
    // The outline of the bitmap's frame runs through the centres of its
    // outermost pixels.
    text_ += "<rect x=\"0.5\" y=\"0.5\" width=\"" + std::to_string(width - 1) + "\" height=\"" +
             std::to_string(height - 1) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
  }
  // Round caps let a segment of length 0 show as a dot, as on the bitmap.
  text_ += "<g fill=\"none\" stroke=\"" + HexColor(lineColor) + "\" stroke-width=\"" + ShortestText(style.LineWidth) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
}

void SvgWriter::AppendPoint(double x, double y) {
  AppendNumber(text_, x);
  text_ += ',';
  AppendNumber(text_, y);
}

void SvgWriter::AddSegment(double x1, double y1, double x2, double y2) {
  if (segments_ >= maxSegments_) {
    throw Exception("線分が SVG の上限 " + std::to_string(maxSegments_) + " 本を超えています");
  }
  ++segments_;
  if (open_ && x1 == lastX_ && y1 == lastY_) {
    text_ += ' ';
  } else {
    if (open_) text_ += "\"/>\n";
    text_ += "<polyline points=\"";
    AppendPoint(x1, y1);
    text_ += ' ';
    open_ = true;
  }
  AppendPoint(x2, y2);
  lastX_ = x2;
  lastY_ = y2;
}

std::string SvgWriter::Finish() {
  if (open_) text_ += "\"/>\n";
  open_ = false;
  text_ += "</g>\n</svg>\n";
  return std::move(text_);
}

}  // namespace rtl
