// TRadioGroup: a captioned group of radio buttons, one per item, in one
// column; ItemIndex is the selected item.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  void SetItems(const QStringList& items);
  // -1 when no item is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const { return buttons_.value(index); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateTabStops();

  QButtonGroup* group_ = nullptr;
  QList<QRadioButton*> buttons_;
};
