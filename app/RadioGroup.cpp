#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace {
constexpr int kItemIndent = 8;  // from the frame's left edge to the item
}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {}

void TRadioGroup::SetItems(const QStringList& items) {
  qDeleteAll(buttons_);
  buttons_.clear();
  // The items share the frame's inside evenly, one row each, in one column.
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QRect inside = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
  const int rows = std::max(1, int(items.size()));
  const int rowHeight = inside.height() / rows;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setGeometry(inside.left() + kItemIndent, inside.top() + i * rowHeight, inside.width() - 2 * kItemIndent,
                        rowHeight);
    group_->addButton(button, i);
    buttons_.push_back(button);
    button->show();
    connect(button, &QAbstractButton::toggled, this, &TRadioGroup::UpdateTabStops);
    button->installEventFilter(this);
  }
  UpdateTabStops();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  // Right and Down go to the next item, Left and Up to the previous one,
  // wrapping around; the item reached is selected.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    int step = 0;
    switch (key->key()) {
      case Qt::Key_Right:
      case Qt::Key_Down: step = 1; break;
      case Qt::Key_Left:
      case Qt::Key_Up: step = -1; break;
      default: break;
    }
    const qsizetype at = buttons_.indexOf(qobject_cast<QRadioButton*>(watched));
    if (step != 0 && at >= 0 && !(key->modifiers() & Qt::AltModifier)) {
      QRadioButton* next = buttons_[(at + step + buttons_.size()) % buttons_.size()];
      next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      next->setChecked(true);
      return true;
    }
  }
  return QGroupBox::eventFilter(watched, event);
}

void TRadioGroup::UpdateTabStops() {
  // Only the selected item is a tab stop, so Tab enters the group there; the
  // arrow keys still move between all items.
  const QAbstractButton* selected = group_->checkedButton();
  for (QRadioButton* button : buttons_)
    button->setFocusPolicy(selected == nullptr || button == selected ? Qt::StrongFocus : Qt::ClickFocus);
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}
