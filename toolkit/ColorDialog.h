// TColorDialog: the colour dialog over Qt's QColorDialog. It keeps its own
// colour and 16 custom colours for the run; tests replace it through Answer.
#pragma once

#include <array>
#include <functional>

#include "runtime/Color.h"

class QWidget;

namespace tk {

// What the dialog opens with and, when confirmed, what it keeps.
struct TColorDialogState {
  rtl::TColor Color = rtl::clBlack;
  std::array<rtl::TColor, 16> CustomColors = UnsetCustomColors();

  // Unset custom colours show as white.
  static constexpr std::array<rtl::TColor, 16> UnsetCustomColors() {
    std::array<rtl::TColor, 16> colors{};
    colors.fill(rtl::clWhite);
    return colors;
  }
};

class TColorDialog {
 public:
  rtl::TColor Color() const { return state_.Color; }
  void SetColor(rtl::TColor color) { state_.Color = color; }
  const std::array<rtl::TColor, 16>& CustomColors() const { return state_.CustomColors; }

  // Runs the dialog modally over parent with Color preselected. On OK keeps
  // the chosen colour and the custom colours and returns true; on cancel
  // changes nothing and returns false.
  bool Execute(QWidget* parent);

  // When set, replaces the modal dialog: it receives the state the dialog
  // opens with and may change it; true means OK, false cancel.
  std::function<bool(TColorDialogState&)> Answer;

 private:
  bool RunQtDialog(QWidget* parent, TColorDialogState& state) const;

  TColorDialogState state_;
};

}  // namespace tk
