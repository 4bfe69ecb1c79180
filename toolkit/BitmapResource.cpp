/*
 * Builds a resource path from the name, capitalising only ASCII a to z, so case is ignored
 * whatever the locale.
 */
#include "toolkit/BitmapResource.h"

#include <QString>
#include <string>

namespace tk {

QImage LoadBitmapResource(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return QImage(QStringLiteral(":/bitmaps/") + QString::fromStdString(upper) + QStringLiteral(".bmp"));
}

}  // namespace tk
