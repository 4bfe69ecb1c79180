// Save picture: the canvas as JPEG or BMP, chosen by the dialog's file type
// entry. Encodes and writes files; shows no dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Bitmap8.h"
#include "runtime/FileIO.h"

inline constexpr std::string_view PictureFilter =
    "すべてのファイル (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf"
    "|JPEG イメージファイル (*.jpg)|*.jpg|JPEG イメージファイル (*.jpeg)|*.jpeg"
    "|ビットマップ (*.bmp)|*.bmp|アイコン (*.ico)|*.ico"
    "|エンハンス メタファイル (*.emf)|*.emf|メタファイル (*.wmf)|*.wmf";
inline constexpr std::string_view PictureDefaultExt = "bmp";

// Replaces the file at path with a picture's bytes; throws rtl::EFCreateError
// when it cannot be created and rtl::EWriteError when the bytes do not all reach it.
void WritePicture(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WritePicture(const std::string& path, const rtl::ByteSource& bytes);

class PictureExport {
 public:
  // Encodes the canvas at once, so that a JPEG error shows before the dialog
  // opens; throws rtl::Exception "JPEG エラー #<code>".
  explicit PictureExport(const rtl::Bitmap8& canvas);

  // FilterIndex 2 and 3 write the JPEG, every other entry the BMP; the name's
  // extension plays no part. Throws rtl::EFCreateError or rtl::EWriteError.
  void SaveAs(const std::string& path, int filterIndex) const;
  void SaveJpeg(const std::string& path) const;
  void SaveBmp(const std::string& path) const;

  static bool IsJpegEntry(int filterIndex) { return filterIndex == 2 || filterIndex == 3; }
  const std::vector<std::uint8_t>& JpegData() const { return jpeg_; }
  const std::vector<std::uint8_t>& BmpData() const { return bmp_; }

 private:
  std::vector<std::uint8_t> jpeg_;
  std::vector<std::uint8_t> bmp_;
};
