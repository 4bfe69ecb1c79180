/*
 * Turns encoded pictures held in memory into plain pixel arrays that tests can index. The PNG and
 * WebP decoders hand the parsing to a library and keep its state in an owner that frees it even
 * when an error is thrown, while the BMP decoder reads fixed header offsets itself. A library's
 * refusal becomes a std::runtime_error, and a BMP that is too short ends in the std::out_of_range
 * of at().
 */
#include "tests/render/PictureDecode.h"

#include <png.h>
#include <webp/demux.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace render_test {

namespace {

// The top byte is widened before its shift because a byte promotes to int, where 128 << 24 would
// not fit. Bytes 144, 1, 0, 0 give 144 + 256 = 400.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

// png_image, libpng's simplified reading interface, needs no setjmp.
struct PngImage {
  png_image Image{};
  // libpng wants a zeroed structure with its version set before reading begins. The zeroed state
  // also lets the destructor run when no read was started.
  PngImage() { Image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&Image); }
};

}  // namespace

IndexedPicture DecodePng(const std::vector<std::uint8_t>& bytes) {
  // The 8-byte signature and the IHDR chunk of 25 bytes make 33, so the fixed offsets below stay
  // in range.
  if (bytes.size() < 33 || std::string(bytes.begin() + 1, bytes.begin() + 4) != "PNG") {
    throw std::runtime_error("not a PNG");
  }
  IndexedPicture picture;
  picture.Width = static_cast<int>(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19]);
  picture.Height = static_cast<int>(bytes[20] << 24 | bytes[21] << 16 | bytes[22] << 8 | bytes[23]);
  picture.BitDepth = bytes[24];
  picture.ColorType = bytes[25];
  // Other kinds of PNG come back with the header fields alone, Palette and Indices empty, so a
  // test can still check the type and depth.
  if (picture.ColorType != PNG_COLOR_TYPE_PALETTE || picture.BitDepth != 8) return picture;

  PngImage png;
  if (!png_image_begin_read_from_memory(&png.Image, bytes.data(), bytes.size())) {
    throw std::runtime_error(png.Image.message);
  }
  // Asks for one index byte per pixel plus a separate colour table. The size macros below depend
  // on the format, so it is set before them.
  png.Image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<png_byte> colormap(PNG_IMAGE_COLORMAP_SIZE(png.Image));
  picture.Indices.resize(PNG_IMAGE_SIZE(png.Image));
  if (!png_image_finish_read(&png.Image, nullptr, picture.Indices.data(), 0, colormap.data())) {
    throw std::runtime_error(png.Image.message);
  }
  // i counts bytes and i / 3 entries: i = 6 is entry 2. The count libpng reports ends the loop, so
  // unused table space adds no colours.
  for (std::size_t i = 0; i + 2 < colormap.size() && i / 3 < png.Image.colormap_entries; i += 3) {
    picture.Palette.push_back(rtl::RGBColor(colormap[i], colormap[i + 1], colormap[i + 2]));
  }
  return picture;
}

// Expects an uncompressed 8-bit BMP with a 40-byte info header. The colour table then starts at 14
// + 40 = 54, with entries of four bytes in the order blue, green, red, unused.
IndexedPicture DecodeBmp(const std::vector<std::uint8_t>& bytes) {
  IndexedPicture picture;
  const std::uint32_t offset = Le32(bytes, 10);
  picture.Width = static_cast<int>(Le32(bytes, 18));
  picture.Height = static_cast<int>(Le32(bytes, 22));
  // A colour count of zero stands for the full 256 entries.
  const std::uint32_t colors = Le32(bytes, 46) ? Le32(bytes, 46) : 256;
  for (std::uint32_t i = 0; i < colors; ++i) {
    const std::size_t at = 54 + 4 * i;
    picture.Palette.push_back(rtl::RGBColor(bytes.at(at + 2), bytes.at(at + 1), bytes.at(at)));
  }
  // BMP rows are padded to a multiple of four bytes: width 401 takes 404, width 1 takes 4.
  const std::size_t stride = (static_cast<std::size_t>(picture.Width) + 3) / 4 * 4;
  for (int y = 0; y < picture.Height; ++y) {
    // The file's first row is the bottom one, so y = Height - 1 reads at offset itself and Indices
    // ends up top-down.
    const std::size_t row = offset + stride * static_cast<std::size_t>(picture.Height - 1 - y);
    for (int x = 0; x < picture.Width; ++x) picture.Indices.push_back(bytes.at(row + x));
  }
  return picture;
}

RgbaPicture DecodePngRgba(const std::vector<std::uint8_t>& bytes) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.Image, bytes.data(), bytes.size())) {
    throw std::runtime_error(png.Image.message);
  }
  png.Image.format = PNG_FORMAT_RGBA;
  RgbaPicture picture;
  picture.Width = static_cast<int>(png.Image.width);
  picture.Height = static_cast<int>(png.Image.height);
  picture.Pixels.resize(PNG_IMAGE_SIZE(png.Image));
  // Row stride 0 means tightly packed rows, and no colour table is needed for a direct format.
  // Pictures without alpha get 255 there.
  if (!png_image_finish_read(&png.Image, nullptr, picture.Pixels.data(), 0, nullptr)) {
    throw std::runtime_error(png.Image.message);
  }
  return picture;
}

Animation DecodeWebPAnimation(const std::vector<std::uint8_t>& bytes) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw std::runtime_error("libwebp version");
  options.color_mode = MODE_RGBA;
  // Only points at the caller's bytes, which must stay alive as long as the decoder.
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                             WebPAnimDecoderDelete);
  if (!decoder) throw std::runtime_error("not an animated WebP");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) throw std::runtime_error("no animation info");
  Animation animation;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t* pixels = nullptr;
    int end = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &end)) throw std::runtime_error("bad frame");
    RgbaPicture frame;
    frame.Width = int(info.canvas_width);
    frame.Height = int(info.canvas_height);
    // The decoder owns this buffer and reuses it for the next frame, so the pixels are copied out
    // now.
    frame.Pixels.assign(pixels, pixels + std::size_t(frame.Width) * std::size_t(frame.Height) * 4);
    animation.Frames.push_back(std::move(frame));
    // End times count from the start of the animation: two frames of 100 ms give 100 and 200.
    animation.EndTimes.push_back(end);
  }
  return animation;
}

// Stream buffer iterators take the bytes as they are, whereas formatted reading would skip those
// that look like white space.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace render_test
