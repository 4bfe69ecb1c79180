// Test fixture: runs the renderer in-process with its arguments, in a scratch
// folder of its own per test, and reads back the file it wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/RenderProgram.h"
#include "tests/render/PictureDecode.h"

namespace render_test {

namespace fs = std::filesystem;

struct Result {
  int Status = -1;
  std::string Out;
  std::string Err;
};

class RenderProgram : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / ("render-test-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path File(const std::string& name) const { return dir_ / name; }

  static Result Run(const std::vector<std::string>& args) {
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    Result result;
    result.Status = cli::RunRenderProgram(views, out, err);
    result.Out = out.str();
    result.Err = err.str();
    return result;
  }

  // Renders and returns the written file; fails the test on any error.
  std::vector<std::uint8_t> Render(std::vector<std::string> args, const std::string& name) const {
    args.push_back("-o");
    args.push_back(File(name).string());
    const Result result = Run(args);
    EXPECT_EQ(result.Status, 0) << result.Err;
    return fs::exists(File(name)) ? render_test::ReadBytes(File(name)) : std::vector<std::uint8_t>{};
  }

  fs::path dir_;
};

}  // namespace render_test
