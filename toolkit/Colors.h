// The toolkit's system colours and the resolution of any colour value to RGB.
// System colours follow the application palette at the moment they are drawn.
#pragma once

#include <QColor>

#include "runtime/Color.h"

namespace tk {

// System colours: clSystemColor with the classic system colour index.
inline constexpr rtl::TColor clScrollBar = rtl::clSystemColor | 0;
inline constexpr rtl::TColor clBackground = rtl::clSystemColor | 1;
inline constexpr rtl::TColor clActiveCaption = rtl::clSystemColor | 2;
inline constexpr rtl::TColor clInactiveCaption = rtl::clSystemColor | 3;
inline constexpr rtl::TColor clMenu = rtl::clSystemColor | 4;
inline constexpr rtl::TColor clWindow = rtl::clSystemColor | 5;
inline constexpr rtl::TColor clWindowFrame = rtl::clSystemColor | 6;
inline constexpr rtl::TColor clMenuText = rtl::clSystemColor | 7;
inline constexpr rtl::TColor clWindowText = rtl::clSystemColor | 8;
inline constexpr rtl::TColor clCaptionText = rtl::clSystemColor | 9;
inline constexpr rtl::TColor clActiveBorder = rtl::clSystemColor | 10;
inline constexpr rtl::TColor clInactiveBorder = rtl::clSystemColor | 11;
inline constexpr rtl::TColor clAppWorkSpace = rtl::clSystemColor | 12;
inline constexpr rtl::TColor clHighlight = rtl::clSystemColor | 13;
inline constexpr rtl::TColor clHighlightText = rtl::clSystemColor | 14;
inline constexpr rtl::TColor clBtnFace = rtl::clSystemColor | 15;
inline constexpr rtl::TColor clBtnShadow = rtl::clSystemColor | 16;
inline constexpr rtl::TColor clGrayText = rtl::clSystemColor | 17;
inline constexpr rtl::TColor clBtnText = rtl::clSystemColor | 18;
inline constexpr rtl::TColor clInactiveCaptionText = rtl::clSystemColor | 19;
inline constexpr rtl::TColor clBtnHighlight = rtl::clSystemColor | 20;
inline constexpr rtl::TColor cl3DDkShadow = rtl::clSystemColor | 21;
inline constexpr rtl::TColor cl3DLight = rtl::clSystemColor | 22;
inline constexpr rtl::TColor clInfoText = rtl::clSystemColor | 23;
inline constexpr rtl::TColor clInfoBk = rtl::clSystemColor | 24;

// The RGB value of color now: plain colours as they are, system colours from
// QApplication::palette() (active group).
QColor ResolveColor(rtl::TColor color);

// The same as a plain colour value (0x00BBGGRR).
rtl::TColor ColorToRGB(rtl::TColor color);

// A plain colour value from a QColor (alpha dropped).
rtl::TColor FromQColor(const QColor& color);

}  // namespace tk
