/*
 * Encodes the canvas as JPEG and as BMP on construction, then writes one of the two results by
 * replacing the file at the given path.
 */
#include "app/PictureExport.h"

#include "runtime/BmpWriter.h"
#include "runtime/FileErrors.h"
#include "runtime/FileIO.h"
#include "runtime/JpegWriter.h"

void WritePicture(const std::string& path, const rtl::ByteSource& bytes) {
  try {
    rtl::ReplaceFile(path, bytes);
  } catch (const rtl::EReplaceFileError& error) {
    // The create stage alone passes on the path and the error code; a failure at another stage
    // becomes a plain EWriteError.
    if (error.Stage() == rtl::WriteStage::Create) throw rtl::EFCreateError(path, error.ErrorCode());
    throw rtl::EWriteError();
  }
}

void WritePicture(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WritePicture(path, rtl::SinglePiece(bytes));
}

PictureExport::PictureExport(const rtl::Bitmap8& canvas)
    : jpeg_(rtl::EncodeJpeg(canvas)), bmp_(rtl::EncodeBmp(canvas)) {}

void PictureExport::SaveAs(const std::string& path, int filterIndex) const {
  if (IsJpegEntry(filterIndex)) {
    SaveJpeg(path);
  } else {
    SaveBmp(path);
  }
}

void PictureExport::SaveJpeg(const std::string& path) const { WritePicture(path, jpeg_); }

void PictureExport::SaveBmp(const std::string& path) const { WritePicture(path, bmp_); }
