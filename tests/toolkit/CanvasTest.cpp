// TCanvas: one-pixel rows and columns, fills, raster operations and text
// clipping on an image; colour resolution from the application palette.
#include <QApplication>
#include <QPalette>
#include <QtTest>

#include "toolkit/Canvas.h"
#include "toolkit/Colors.h"

namespace {

// Marked finds drawn pixels by comparing with this colour, so anything drawn in exactly this
// colour would go unnoticed.
const QColor Paper(10, 20, 30);

QImage Blank(int width = 8, int height = 6) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Paper);
  return image;
}

// The pixels that differ from the blank paper, as "x,y" texts in row order.
QStringList Marked(const QImage& image) {
  // Row order matters: the lists are compared as they are, so expected texts must be sorted by y,
  // then x.
  QStringList marked;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (QColor(image.pixel(x, y)) != Paper) marked.append(QString("%1,%2").arg(x).arg(y));
    }
  }
  return marked;
}

}  // namespace

class CanvasTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
  // _data, running it once per data row.
  void lines_data();
  void lines();
  void colours();
  void rasterOps_data();
  void rasterOps();
  void rasterCopyClips();
  void textIsClipped();
  void measuringNeedsNoImage();
  void systemColours_data();
  void systemColours();
};

// Unscoped, so that the values convert to the int that the data column stores.
enum Shape { column, row, fill, pixel };

void CanvasTest::lines_data() {
  // The meaning of a to d depends on the shape: x, first y, last y for a column; y, first x, last
  // x for a row; left, top, right, bottom for a fill; x and y for a pixel. Unused ones are 0.
  QTest::addColumn<int>("shape");
  QTest::addColumn<int>("a");
  QTest::addColumn<int>("b");
  QTest::addColumn<int>("c");
  QTest::addColumn<int>("d");
  QTest::addColumn<QStringList>("marked");
  QTest::newRow("column, both ends in") << int(column) << 2 << 1 << 3 << 0 << QStringList{"2,1", "2,2", "2,3"};
  QTest::newRow("column of one pixel") << int(column) << 0 << 4 << 4 << 0 << QStringList{"0,4"};
  // Reversed ends draw nothing; they are not swapped.
  QTest::newRow("column, reversed ends") << int(column) << 2 << 3 << 1 << 0 << QStringList{};
  // Rows -3 to 1 are asked for and rows 0 and 1 remain. Clipping must shorten the line, not drop
  // it.
  QTest::newRow("column clipped") << int(column) << 7 << -3 << 1 << 0 << QStringList{"7,0", "7,1"};
  QTest::newRow("column outside") << int(column) << 8 << 0 << 5 << 0 << QStringList{};
  QTest::newRow("row") << int(row) << 5 << 6 << 9 << 0 << QStringList{"6,5", "7,5"};
  QTest::newRow("row outside") << int(row) << -1 << 0 << 7 << 0 << QStringList{};
  // Unlike columns and rows, a fill leaves out its far edges: {1, 2, 3, 4} covers x 1 to 2 and y 2
  // to 3, four pixels.
  QTest::newRow("fill excludes right and bottom")
      << int(fill) << 1 << 2 << 3 << 4 << QStringList{"1,2", "2,2", "1,3", "2,3"};
  QTest::newRow("fill clipped") << int(fill) << -5 << -5 << 1 << 1 << QStringList{"0,0"};
  QTest::newRow("empty fill") << int(fill) << 3 << 3 << 3 << 5 << QStringList{};
  QTest::newRow("pixel") << int(pixel) << 7 << 5 << 0 << 0 << QStringList{"7,5"};
  QTest::newRow("pixel outside") << int(pixel) << 7 << 6 << 0 << 0 << QStringList{};
}

void CanvasTest::lines() {
  QFETCH(int, shape);
  QFETCH(int, a);
  QFETCH(int, b);
  QFETCH(int, c);
  QFETCH(int, d);
  QImage image = Blank();
  tk::TCanvas canvas;
  canvas.SetTarget(&image);
  // Pen and brush get the same colour, so the check at the end holds whichever of them a shape
  // uses. The colours test tells them apart.
  canvas.SetPenColor(rtl::clRed);
  canvas.SetBrushColor(rtl::clRed);
  switch (shape) {
    case column: canvas.Column(a, b, c); break;
    case row: canvas.Row(a, b, c); break;
    case fill: canvas.FillRect({a, b, c, d}); break;
    case pixel: canvas.SetPixel(a, b, rtl::clRed); break;
  }
  // Compares with the "marked" column of the current data row.
  QTEST(Marked(image), "marked");
  for (const QString& at : Marked(image)) {
    const QStringList xy = at.split(',');
    QCOMPARE(QColor(image.pixel(xy[0].toInt(), xy[1].toInt())), QColor(255, 0, 0));
  }
}

void CanvasTest::colours() {
  // Pen and brush are separate; the pixel read back is a plain colour value.
  QImage image = Blank();
  tk::TCanvas canvas;
  canvas.SetTarget(&image);
  canvas.SetPenColor(rtl::clAqua);
  canvas.SetBrushColor(rtl::RGBColor(1, 2, 3));
  canvas.FillRect({0, 0, 8, 6});
  // Drawn after the fill, so row 0 shows the pen colour and row 1 still the brush colour.
  canvas.Row(0, 0, 7);
  QCOMPARE(canvas.Pixel(4, 0), rtl::clAqua);
  QCOMPARE(canvas.Pixel(4, 1), rtl::RGBColor(1, 2, 3));
  // x = 8 is just outside the 8 pixels of width; reading there gives 0.
  QCOMPARE(canvas.Pixel(8, 0), rtl::TColor(0));
}

void CanvasTest::rasterOps_data() {
  QTest::addColumn<int>("op");
  QTest::addColumn<QColor>("destination");
  QTest::addColumn<QColor>("source");
  QTest::addColumn<QColor>("expected");
  const QColor black(0, 0, 0), white(255, 255, 255), face(212, 208, 200);
  const int srcAnd = int(tk::TRasterOp::SrcAnd), merge = int(tk::TRasterOp::MergePaint);
  QTest::newRow("and: black source blackens") << srcAnd << face << black << black;
  QTest::newRow("and: white source keeps") << srcAnd << face << white << face;
  // Per channel: F0 & 3C = 30, 0F & 3C = 0C, AA & 0F = 0A.
  QTest::newRow("and: bitwise") << srcAnd << QColor(0xF0, 0x0F, 0xAA) << QColor(0x3C, 0x3C, 0x0F)
                                << QColor(0x30, 0x0C, 0x0A);
  // Merge paint is destination OR inverted source: a black source inverts to all ones and gives
  // white, a white one to zeros and changes nothing.
  QTest::newRow("merge paint: black source whitens") << merge << face << black << white;
  QTest::newRow("merge paint: white source keeps") << merge << face << white << face;
  // Per channel: 10 | ~F0 = 1F, 00 | ~FF = 00, 80 | ~7F = 80.
  QTest::newRow("merge paint: bitwise") << merge << QColor(0x10, 0x00, 0x80) << QColor(0xF0, 0xFF, 0x7F)
                                        << QColor(0x1F, 0x00, 0x80);
  QTest::newRow("copy") << int(tk::TRasterOp::SrcCopy) << face << QColor(1, 2, 3) << QColor(1, 2, 3);
}

void CanvasTest::rasterOps() {
  QFETCH(int, op);
  QFETCH(QColor, destination);
  QFETCH(QColor, source);
  QImage image = Blank();
  image.fill(destination);
  // An indexed source, as bitmaps from resources are.
  QImage glyph(1, 1, QImage::Format_Indexed8);
  // The pixel holds index 0, so the operation has to work on the colour looked up in the table,
  // not on the index.
  glyph.setColorTable({source.rgb()});
  glyph.fill(0);
  tk::TCanvas canvas;
  canvas.SetTarget(&image);
  canvas.CopyRaster(3, 2, glyph, tk::TRasterOp(op));
  QTEST(QColor(image.pixel(3, 2)), "expected");
  // The glyph is a single pixel, so its left neighbour must keep the destination colour.
  QCOMPARE(QColor(image.pixel(2, 2)), destination);
}

void CanvasTest::rasterCopyClips() {
  QImage image = Blank();
  QImage source(4, 4, QImage::Format_RGB32);
  source.fill(Qt::black);
  tk::TCanvas canvas;
  canvas.SetTarget(&image);
  // The source would cover x 6 to 9 and y -2 to 1; of its 16 pixels the four inside the image
  // remain.
  canvas.CopyRaster(6, -2, source, tk::TRasterOp::SrcCopy);
  QCOMPARE(Marked(image), (QStringList{"6,0", "7,0", "6,1", "7,1"}));
}

void CanvasTest::textIsClipped() {
  QImage image = Blank(60, 30);
  tk::TCanvas canvas;
  canvas.SetTarget(&image);
  QFont font("DejaVu Sans");
  font.setPixelSize(20);
  canvas.SetFont(font, rtl::clWhite);
  // Six wide letters at 20 pixels need far more than the 10 columns of the rectangle, so unclipped
  // text would spill over.
  canvas.TextRect({10, 5, 20, 25}, 0, 0, "MMMMMM");
  const QStringList marked = Marked(image);
  // Without this check the loop below would pass if no text were drawn at all.
  QVERIFY(!marked.isEmpty());
  for (const QString& at : marked) {
    const QStringList xy = at.split(',');
    const int x = xy[0].toInt(), y = xy[1].toInt();
    QVERIFY2(x >= 10 && x < 20 && y >= 5 && y < 25, qPrintable(at));
  }
}

void CanvasTest::measuringNeedsNoImage() {
  tk::TCanvas canvas;
  QFont font("DejaVu Sans");
  font.setPixelSize(19);
  canvas.SetFont(font, rtl::clBlack);
  QCOMPARE(canvas.TextWidth(""), 0);
  QVERIFY(canvas.TextWidth("100") > canvas.TextWidth("10"));
  // The height comes from the font, not from the letters: "g" reaches below the baseline and "7"
  // does not.
  QCOMPARE(canvas.TextHeight("7"), canvas.TextHeight("g"));
  canvas.FillRect({0, 0, 5, 5});  // no image: nothing to draw on, no crash
  QCOMPARE(canvas.Pixel(0, 0), rtl::TColor(0));
}

void CanvasTest::systemColours_data() {
  QTest::addColumn<int>("color");
  QTest::addColumn<int>("role");
  QTest::newRow("button face") << int(tk::clBtnFace) << int(QPalette::Button);
  QTest::newRow("button shadow") << int(tk::clBtnShadow) << int(QPalette::Dark);
  QTest::newRow("button highlight") << int(tk::clBtnHighlight) << int(QPalette::Light);
  QTest::newRow("window") << int(tk::clWindow) << int(QPalette::Base);
  QTest::newRow("window text") << int(tk::clWindowText) << int(QPalette::WindowText);
  QTest::newRow("highlight") << int(tk::clHighlight) << int(QPalette::Highlight);
  QTest::newRow("button text") << int(tk::clBtnText) << int(QPalette::ButtonText);
}

void CanvasTest::systemColours() {
  QFETCH(int, color);
  QFETCH(int, role);
  // The palette is shared by the whole application, so it is saved here and put back after the
  // loop.
  const QPalette saved = QApplication::palette();
  // Two different colours in turn: a value kept from the first round, or one that matched by
  // chance, fails in the second.
  for (const QColor& wanted : {QColor(1, 2, 3), QColor(200, 100, 50)}) {
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::ColorRole(role), wanted);
    QApplication::setPalette(palette);
    QCOMPARE(tk::ResolveColor(color), wanted);
    QCOMPARE(tk::ColorToRGB(color), rtl::RGBColor(wanted.red(), wanted.green(), wanted.blue()));
    // Plain colours do not follow the palette.
    QCOMPARE(tk::ResolveColor(rtl::clAqua), QColor(0, 255, 255));
  }
  QApplication::setPalette(saved);
}

// Creates the QApplication that palettes and fonts depend on, then runs the slots. The moc output
// is included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(CanvasTest)
#include "CanvasTest.moc"
