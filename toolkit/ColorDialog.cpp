#include "toolkit/ColorDialog.h"

#include <array>
#include <cstddef>

#include <QColor>
#include <QColorDialog>

#include "toolkit/Colors.h"
#include "toolkit/QtEnvironment.h"

namespace tk {
namespace {

// Qt keeps the custom colours process-wide; each dialog gets this run's.
void SetQtCustomColors(const std::array<rtl::TColor, 16>& colors) {
  for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
    QColorDialog::setCustomColor(i, ResolveColor(colors[std::size_t(i)]));
}

}  // namespace

bool TColorDialog::Execute(QWidget* parent) {
  TColorDialogState state = state_;
  const bool confirmed = Answer ? Answer(state) : RunQtDialog(parent, state);
  if (confirmed) state_ = state;
  return confirmed;
}

bool TColorDialog::RunQtDialog(QWidget* parent, TColorDialogState& state) const {
  // Before Qt first looks for custom colours saved by an earlier run.
  KeepQtSettingsAway();
  SetQtCustomColors(state.CustomColors);
  QColorDialog dialog(ResolveColor(state.Color), parent);
  // Qt's own dialog everywhere, so the custom colours behave the same.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  state.Color = FromQColor(dialog.selectedColor());
  for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
    state.CustomColors[std::size_t(i)] = FromQColor(QColorDialog::customColor(i));
  return true;
}

}  // namespace tk
