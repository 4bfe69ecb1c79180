// The parameter file: the depth and the ten field texts as eleven CR LF lines.
// Reads and writes bytes and files; knows no controls and shows no dialogs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/TextEncoding.h"

inline constexpr std::string_view ParamFilter = "Data files (*.dat)|*.DAT|All files (*.*)|*.*";
inline constexpr std::string_view ParamDefaultExt = "dat";

// Receives what a load reads: the file's encoding, the depth, then the
// fields in order, each as the bytes of its line.
class ParamSink {
 public:
  virtual ~ParamSink() = default;
  // The encoding the lines are shown in; a receiver that keeps only the
  // bytes ignores it.
  virtual void SetEncoding(rtl::TextEncoding /*encoding*/) {}
  virtual void SetDepth(std::int32_t depth) = 0;                   // raw value; the receiver clamps
  virtual void SetField(int index, const std::string& bytes) = 0;  // index 0 = Edit1 .. 9 = Edit10
  // The same for a receiver that can keep the line itself: a long line is then
  // never held twice.
  virtual void TakeField(int index, std::string&& bytes) { SetField(index, bytes); }
};

// A parameter file has this many lines; what follows them is never read.
inline constexpr std::size_t ParamLineCount = 11;

// The file's bytes: depth, then the fields, each line ending in CR LF. A
// field gives only what a line can carry (rtl::FieldLine), so the file
// always has eleven line ends.
std::string FormatParamFile(std::int32_t depth, const std::array<std::string, 10>& fields);

// Reads the bytes of a parameter file into sink. Line 1 is converted before
// anything reaches the sink; throws rtl::EConvertError, quoting the line as
// shown in the file's encoding, when it is no integer.
void ReadParamFile(std::string_view bytes, ParamSink& sink);
// The same from the file's lines as rtl::TextReader splits them, ParamLineCount of them.
void ReadParamLines(std::vector<std::string> lines, ParamSink& sink);

// Throw the rtl errors of the file layer with their messages.
void SaveParamFile(const std::string& path, std::int32_t depth, const std::array<std::string, 10>& fields);
void LoadParamFile(const std::string& path, ParamSink& sink);
