#include "toolkit/Colors.h"

#include <QApplication>
#include <QPalette>

namespace tk {

namespace {

// Classic system colours with no palette role: fixed values.
QColor FixedSystemColor(int index) {
  switch (index) {
    case 0: return QColor(200, 200, 200);   // scroll bar
    case 1: return QColor(0, 0, 0);         // desktop
    case 2: return QColor(153, 180, 209);   // active caption
    case 3: return QColor(191, 205, 219);   // inactive caption
    case 9: return QColor(0, 0, 0);         // caption text
    case 10: return QColor(180, 180, 180);  // active border
    case 11: return QColor(244, 247, 252);  // inactive border
    case 12: return QColor(171, 171, 171);  // application work space
    case 19: return QColor(0, 0, 0);        // inactive caption text
    default: return QColor(0, 0, 0);
  }
}

}  // namespace

QColor ResolveColor(rtl::TColor color) {
  if (!rtl::IsSystemColor(color)) {
    return QColor(rtl::RedOf(color), rtl::GreenOf(color), rtl::BlueOf(color));
  }
  const QPalette palette = QApplication::palette();
  const int index = color & 0xFF;
  switch (index) {
    case 4: return palette.color(QPalette::Active, QPalette::Window);      // menu
    case 5: return palette.color(QPalette::Active, QPalette::Base);        // window
    case 6: return palette.color(QPalette::Active, QPalette::Shadow);      // window frame
    case 7: return palette.color(QPalette::Active, QPalette::WindowText);  // menu text
    case 8: return palette.color(QPalette::Active, QPalette::WindowText);  // window text
    case 13: return palette.color(QPalette::Active, QPalette::Highlight);
    case 14: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Active, QPalette::Button);  // button face
    case 16: return palette.color(QPalette::Active, QPalette::Dark);    // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return palette.color(QPalette::Active, QPalette::ButtonText);
    case 20: return palette.color(QPalette::Active, QPalette::Light);     // button highlight
    case 21: return palette.color(QPalette::Active, QPalette::Shadow);    // 3D dark shadow
    case 22: return palette.color(QPalette::Active, QPalette::Midlight);  // 3D light
    case 23: return palette.color(QPalette::Active, QPalette::ToolTipText);
    case 24: return palette.color(QPalette::Active, QPalette::ToolTipBase);
    default: return FixedSystemColor(index);
  }
}

rtl::TColor FromQColor(const QColor& color) { return rtl::RGBColor(color.red(), color.green(), color.blue()); }

rtl::TColor ColorToRGB(rtl::TColor color) { return FromQColor(ResolveColor(color)); }

}  // namespace tk
