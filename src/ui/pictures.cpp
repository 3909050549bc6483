// Icons and cursors drawn with QPainter, so the program needs no picture files.
#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace zefkon {

namespace {

// Icons are drawn on a 20 × 20 grid at twice the resolution, so they stay sharp on dense screens.
constexpr int kIconGrid = 20;
constexpr int kIconScale = 2;

const QColor kRail(40, 40, 40);
const QColor kSleeper(150, 100, 50);

// Draw makes a transparent pixmap of kIconGrid × kIconScale pixels a side and scales the painter,
// so paint draws in 20-grid units. The painter sits in its own block so that it has finished
// before the pixmap gets its device pixel ratio and is copied into the icon.
QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QPixmap pixmap(kIconGrid * kIconScale, kIconGrid * kIconScale);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kIconScale, kIconScale);
    paint(p);
  }
  pixmap.setDevicePixelRatio(kIconScale);
  return QIcon(pixmap);
}

// Sleepers come first, every 3 units from x1 + 1 while x stays within x2 − 0.5, each reaching 4
// above and below y. The two rails, 2.5 either side of y, are drawn over them. For Track(p, 1, 19,
// y) the sleepers fall at 2, 5, 8, 11, 14 and 17; 20 would pass 18.5.
void Track(QPainter& p, double x1, double x2, double y) {
  p.setPen(QPen(kSleeper, 1.5));
  for (double x = x1 + 1; x <= x2 - 0.5; x += 3) p.drawLine(QPointF(x, y - 4), QPointF(x, y + 4));
  p.setPen(QPen(kRail, 1.3));
  p.drawLine(QPointF(x1, y - 2.5), QPointF(x2, y - 2.5));
  p.drawLine(QPointF(x1, y + 2.5), QPointF(x2, y + 2.5));
}

// The tip is at (4, 1.5), near the icon's top left; the outline is black and the body white.
void Arrow(QPainter& p) {
  const QPolygonF arrow({{4, 1.5}, {4, 16}, {7.5, 12.5}, {10, 18}, {12.5, 17}, {10, 11.5}, {15, 11.5}});
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
}

// The handle is drawn first so that the filled lens, radius 5.5 around (8, 8), covers its inner
// end; ZoomCursor reuses this drawing.
void Magnifier(QPainter& p) {
  p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(190, 225, 255));
  p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
}

// The handle is only outlined; the lid line and the white latch come after the red box, so they
// lie on top of it.
void Toolbox(QPainter& p) {
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(7, 3.5, 6, 4), 1, 1);
  p.setBrush(QColor(210, 40, 40));
  p.drawRect(QRectF(2.5, 7, 15, 10));
  p.drawLine(QPointF(2.5, 11), QPointF(17.5, 11));
  p.setBrush(QColor(230, 230, 230));
  p.drawRect(QRectF(8.5, 10, 3, 2.5));
}

// The trunk is drawn before the crown, so the crown hides its top.
void Tree(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 75, 30));
  p.drawRect(QRectF(8.8, 11, 2.4, 7.5));
  p.setPen(QPen(QColor(20, 90, 20), 1));
  p.setBrush(QColor(50, 160, 50));
  p.drawEllipse(QPointF(10, 7.5), 6, 6);
}

// The pixel size of 17 is in grid units, so inside Draw it becomes 34 device pixels. If that
// family is not installed, Qt picks a substitute.
void Letter(QPainter& p) {
  QFont f("DejaVu Serif");
  f.setPixelSize(17);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRectF(0, 0, kIconGrid, kIconGrid), Qt::AlignCenter, "A");
}

// The sheets are diamonds centred at y = 13.5, 9 and 4.5, drawn from the bottom up. Each spans 4
// above and below its centre, so it covers 3.5 units of the sheet beneath.
void Layers(QPainter& p) {
  const QColor colors[] = {QColor(70, 110, 220), QColor(60, 170, 80), QColor(230, 170, 40)};
  for (int i = 0; i < 3; ++i) {
    const double y = 13.5 - i * 4.5;
    const QPolygonF sheet({{10, y - 4}, {18.5, y}, {10, y + 4}, {1.5, y}});
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colors[i]);
    p.drawPolygon(sheet);
  }
}

// The outline has 32 points, four per tooth. Points with i % 4 of 0 or 1 sit on the tip radius
// 8.5, the other two on the root radius 6.3. The half-step offset in a makes the first tooth
// symmetric about angle 0. A QPainterPath fills by the odd-even rule by default, so the added
// circle stays a hole.
void Gear(QPainter& p) {
  QPolygonF outline;
  const int teeth = 8;
  for (int i = 0; i < teeth * 4; ++i) {
    const double a = (i - 0.5) * 2 * M_PI / (teeth * 4);
    const double r = (i % 4 < 2) ? 8.5 : 6.3;
    outline << QPointF(10 + r * std::cos(a), 10 + r * std::sin(a));
  }
  QPainterPath path;
  path.addPolygon(outline);
  path.closeSubpath();
  path.addEllipse(QPointF(10, 10), 2.6, 2.6);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(150, 150, 160));
  p.drawPath(path);
}

// The sheet going in, the grey body, then the printed sheet over the body with two text lines, and
// last a green lamp.
void Printer(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 2, 9, 6));
  p.setBrush(QColor(120, 120, 130));
  p.drawRoundedRect(QRectF(2, 7, 16, 7.5), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 12, 9, 6.5));
  p.setPen(QPen(Qt::black, 0.8));
  p.drawLine(QPointF(7, 14.5), QPointF(13, 14.5));
  p.drawLine(QPointF(7, 16.5), QPointF(12, 16.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 200, 60));
  p.drawEllipse(QPointF(15.5, 9.5), 1, 1);
}

// A folding rule lying across the button, with its marks.
void Ruler(QPainter& p) {
  // save and restore undo the translation and rotation for anything the painter draws afterwards.
  p.save();
  p.translate(10, 10);
  p.rotate(-35);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(240, 200, 60));
  p.drawRect(QRectF(-9, -3, 18, 6));
  p.setPen(QPen(Qt::black, 0.8));
  // There are eight marks at i = −7, −5 … 7. C++ gives negative remainders for negative i, so both
  // 1 and −3 are tested: i = −7, −3, 1 and 5 get the long marks reaching y = 0.5, the others end
  // at −1.
  for (int i = -7; i <= 7; i += 2) p.drawLine(QPointF(i, -3), QPointF(i, i % 4 == 1 || i % 4 == -3 ? 0.5 : -1));
  p.restore();
}

// The flat cap ends each arm exactly at c ± r instead of half a pen width beyond.
void Plus(QPainter& p, QPointF c, double r, const QColor& color) {
  p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
  p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
}

// The green end mark goes on the end that faces the icon's middle: at x2 for a stub starting left
// of 10, otherwise at x1. GapClosing's stubs from 0.5 to 6 and from 14 to 19.5 get marks at 6 and
// 14.
void Stub(QPainter& p, double x1, double x2, double y) {
  p.setPen(QPen(kRail, 1.3));
  p.drawLine(QPointF(x1, y - 2.5), QPointF(x2, y - 2.5));
  p.drawLine(QPointF(x1, y + 2.5), QPointF(x2, y + 2.5));
  p.setPen(QPen(QColor(0, 128, 0), 1.5));
  const double end = x1 < 10 ? x2 : x1;
  p.drawLine(QPointF(end, y - 5), QPointF(end, y + 5));
}

// dir is +1 for a head pointing right and −1 for one pointing left. The base lies 2.5 behind the
// tip and is 4.4 tall.
void Head(QPainter& p, QPointF tip, double dir) {
  const QPolygonF head({tip, tip + QPointF(-2.5 * dir, -2.2), tip + QPointF(-2.5 * dir, 2.2)});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 0, 0));
  p.drawPolygon(head);
}

// The branch's control point lies on the straight track, so the red curve leaves it tangentially
// before rising to (18, 5). The white circle is drawn last, over both tracks.
void Turnout(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kRail, 1.6));
  p.drawLine(QPointF(1, 15), QPointF(19, 15));
  QPainterPath branch(QPointF(1, 15));
  branch.quadTo(QPointF(11, 15), QPointF(18, 5));
  p.setPen(QPen(QColor(200, 0, 0), 1.6));
  p.drawPath(branch);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(4, 15), 2, 2);
}

// Both arcs are centred at (2, 19), their radii 5 apart like the rails. drawArc counts in
// sixteenths of a degree counter-clockwise from three o'clock, so 90 × 16 is the quarter from the
// right to the top.
void BentTrack(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  for (double r : {10.5, 15.5}) {
    p.setPen(QPen(kRail, 1.3));
    p.drawArc(QRectF(2 - r, 19 - r, 2 * r, 2 * r), 0, 90 * 16);
  }
  p.setPen(QPen(QColor(200, 0, 0), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(14, 3), QPointF(18, 3));
  p.drawLine(QPointF(18, 3), QPointF(18, 7));
}

// The dotted lines at 7.5 and 12.5 carry the rails, 2.5 either side of y = 10, across the gap from
// 6 to 14.
void GapClosing(QPainter& p) {
  Stub(p, 0.5, 6, 10);
  Stub(p, 14, 19.5, 10);
  p.setPen(QPen(QColor(200, 0, 0), 1.3, Qt::DotLine));
  p.drawLine(QPointF(6, 7.5), QPointF(14, 7.5));
  p.drawLine(QPointF(6, 12.5), QPointF(14, 12.5));
}

// The two heads point at each other in the middle, meeting between 9.5 and 10.5.
void Joining(QPainter& p) {
  Stub(p, 0.5, 7, 13);
  Stub(p, 13, 19.5, 13);
  p.setPen(QPen(QColor(200, 0, 0), 1.4));
  p.drawLine(QPointF(2, 4), QPointF(7, 4));
  p.drawLine(QPointF(13, 4), QPointF(18, 4));
  Head(p, QPointF(9.5, 4), 1);
  Head(p, QPointF(10.5, 4), -1);
}

// The heads point outward at 1.5 and 18.5, away from the gap.
void Parting(QPainter& p) {
  Stub(p, 0.5, 8, 13);
  Stub(p, 12, 19.5, 13);
  p.setPen(QPen(QColor(200, 0, 0), 1.4));
  p.drawLine(QPointF(4, 4), QPointF(8, 4));
  p.drawLine(QPointF(12, 4), QPointF(16, 4));
  Head(p, QPointF(1.5, 4), -1);
  Head(p, QPointF(18.5, 4), 1);
}

// Cursors: 32 × 32 with a cross-hair whose centre is the hot spot, and a small picture of the mode.
constexpr int kCursorSize = 32;
// The cross-hair arms run from 1.5 to 13.5 along the line kHot + 0.5. A 1-wide unantialiased line
// there fills exactly pixel row or column 7, so the crossing pixel is (7, 7), the hot spot.
constexpr int kHot = 7;

void HaloLine(QPainter& p, QPointF a, QPointF b, double width = 1) {
  p.setPen(QPen(Qt::white, width + 2, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(a, b);
  p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(a, b);
}

QCursor MakeCursor(const std::function<void(QPainter&)>& paint) {
  QPixmap pixmap(kCursorSize, kCursorSize);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    HaloLine(p, QPointF(kHot + 0.5, 1.5), QPointF(kHot + 0.5, 2 * kHot - 0.5));
    HaloLine(p, QPointF(1.5, kHot + 0.5), QPointF(2 * kHot - 0.5, kHot + 0.5));
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(13, 13);
    p.scale(0.9, 0.9);  // the mode's picture on the 20-grid, below right of the cross-hair
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(-0.5, -0.5, 21, 21), 3, 3);
    paint(p);
  }
  return QCursor(pixmap, kHot, kHot);
}

// The lens is the hot spot: the zoom rectangle starts where the user looks through it.
QCursor ZoomCursor() {
  // The scale of 1.4 gives the 20-grid 28 pixels. The wide white strokes under the handle and the
  // lens form a halo before Magnifier draws over them; a small cross then marks the lens centre.
  QPixmap pixmap(kCursorSize, kCursorSize);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(1.4, 1.4);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    Magnifier(p);
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(QPointF(6, 8), QPointF(10, 8));
    p.drawLine(QPointF(8, 6), QPointF(8, 10));
  }
  // The lens centre at (8, 8) × 1.4 lands at about (11.2, 11.2), so pixel 11 is the hot spot.
  return QCursor(pixmap, 11, 11);
}

}  // namespace

QIcon ToolIcon(ToolButton button) {
  switch (button) {
    case ToolButton::Cursor: return Draw(Arrow);
    case ToolButton::Zoom: return Draw(Magnifier);
    case ToolButton::Track: return Draw([](QPainter& p) { Track(p, 1, 19, 10); });
    case ToolButton::DropTrack:
      return Draw([](QPainter& p) {
        Track(p, 1, 19, 6);
        Plus(p, QPointF(14, 14.5), 4, QColor(0, 140, 0));
      });
    case ToolButton::Tool: return Draw(Toolbox);
    case ToolButton::Graph: return Draw(Tree);
    case ToolButton::Text: return Draw(Letter);
    case ToolButton::Layer: return Draw(Layers);
    case ToolButton::Option: return Draw(Gear);
    case ToolButton::Printer: return Draw(Printer);
    case ToolButton::Ruler: return Draw(Ruler);
  }
  // Reached only for a value that matches none of the cases; it gives an empty icon.
  return {};
}

QIcon PanelIcon(Editor::PanelButton button) {
  switch (button) {
    case Editor::PanelButton::Turn: return Draw(Turnout);
    case Editor::PanelButton::Bend: return Draw(BentTrack);
    case Editor::PanelButton::Close: return Draw(GapClosing);
    case Editor::PanelButton::Connect: return Draw(Joining);
    case Editor::PanelButton::Disconnect: return Draw(Parting);
  }
  return {};
}

// The busy and split slots use Qt's standard shapes; every other listed slot gets a picture drawn
// here under the cross-hair.
QCursor SlotCursor(int slot) {
  switch (slot) {
    case kCursorBusy: return QCursor(Qt::WaitCursor);
    case kCursorSplit: return QCursor(Qt::SplitHCursor);
    case kCursorZoom: return ZoomCursor();
    case kCursorTextPos: return MakeCursor(Letter);
    case kCursorSelectCon: return MakeCursor([](QPainter& p) { Track(p, 1, 19, 10); });
    case kCursorOpen: return MakeCursor(Joining);
    case kCursorAddTrack: return MakeCursor(GapClosing);
    case kCursorBendTrack: return MakeCursor(BentTrack);
    case kCursorAddSymbol: return MakeCursor(Tree);
    case kCursorChangeCon: return MakeCursor(Turnout);
    case kCursorProfile:
      return MakeCursor([](QPainter& p) {
        // A tunnel portal: the clearance outline over a track.
        QPainterPath portal(QPointF(3, 18));
        portal.lineTo(3, 9);
        // The square from (3, 2) to (17, 16) is centred at y = 9, so the arc starts at (3, 9),
        // where the left wall ended. A sweep of −180 runs clockwise over the top to (17, 9).
        portal.arcTo(QRectF(3, 2, 14, 14), 180, -180);
        portal.lineTo(17, 18);
        p.setPen(QPen(QColor(200, 0, 0), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(portal);
        p.setPen(QPen(kRail, 1.6));
        p.drawLine(QPointF(6, 17), QPointF(14, 17));
      });
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace zefkon
