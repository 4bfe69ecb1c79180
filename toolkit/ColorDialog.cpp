#include "toolkit/ColorDialog.h"

#include <array>
#include <cstddef>

#include <QColor>
#include <QColorDialog>

#include "toolkit/Colors.h"

namespace tk {
namespace {

// Qt keeps the custom colours process-wide and writes them to its own
// settings file when a dialog goes away. The program saves nothing, so each
// dialog gets this run's colours and Qt's own values are put back before the
// dialog is destroyed.
std::array<QColor, 16> SwapQtCustomColors(const std::array<QColor, 16>& colors) {
  std::array<QColor, 16> previous;
  for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i) {
    previous[i] = QColorDialog::customColor(i);
    QColorDialog::setCustomColor(i, colors[i]);
  }
  return previous;
}

class RestoreQtCustomColors {
 public:
  explicit RestoreQtCustomColors(const std::array<QColor, 16>& colors) : colors_(colors) {}
  ~RestoreQtCustomColors() { SwapQtCustomColors(colors_); }
  RestoreQtCustomColors(const RestoreQtCustomColors&) = delete;
  RestoreQtCustomColors& operator=(const RestoreQtCustomColors&) = delete;

 private:
  std::array<QColor, 16> colors_;
};

}  // namespace

bool TColorDialog::Execute(QWidget* parent) {
  TColorDialogState state = state_;
  const bool confirmed = Answer ? Answer(state) : RunQtDialog(parent, state);
  if (confirmed) state_ = state;
  return confirmed;
}

bool TColorDialog::RunQtDialog(QWidget* parent, TColorDialogState& state) const {
  std::array<QColor, 16> ours;
  for (std::size_t i = 0; i < ours.size(); ++i) ours[i] = ResolveColor(state.CustomColors[i]);
  const std::array<QColor, 16> qtOwn = SwapQtCustomColors(ours);
  QColorDialog dialog(ResolveColor(state.Color), parent);
  const RestoreQtCustomColors restore(qtOwn);  // runs before the dialog's destructor
  // Qt's own dialog everywhere, so the custom colours behave the same.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  state.Color = FromQColor(dialog.selectedColor());
  for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
    state.CustomColors[i] = FromQColor(QColorDialog::customColor(i));
  return true;
}

}  // namespace tk
