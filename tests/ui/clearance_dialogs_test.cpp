// The clearance profile dialog and the baseboard assistant driven like a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "ui/clearance_dialog.h"
#include "ui/desk_dialog.h"

namespace zefkon {
namespace {

// Looks the named child up at any depth below the dialog, since findChild searches recursively by
// default. A missing child is recorded as a non-fatal failure that carries its name, and null is
// returned so that callers can guard and the remaining checks still run.
template <typename W>
W* Find(QWidget* dialog, const QString& name) {
  W* w = dialog->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

// Clicks only when the button exists, so a wrong name costs one failure rather than a crash.
void Click(QWidget* dialog, const QString& name) {
  if (auto* b = Find<QAbstractButton>(dialog, name)) b->click();
}

// Types into a field and leaves it.
void Type(QWidget* dialog, const QString& field, const QString& text) {
  auto* f = Find<QLineEdit>(dialog, field);
  if (!f) return;
  f->setText(text);
  // setText alone does not emit editingFinished, so the signal is sent by hand. The dialog reads
  // and reformats a field on this signal, as when "12,5" comes back as "12,50".
  emit f->editingFinished();
}

// Unlike Click and Type this does not guard against null, so a missing field records its failure
// and then crashes the test.
QString Text(QWidget* dialog, const QString& field) { return Find<QLineEdit>(dialog, field)->text(); }

// Runs the user's steps once the dialog is up, then presses the closing button (none: the
// dialog is closed by the window).
void WhenShown(QDialog* dialog, std::function<void()> steps, const QString& closeWith) {
  // A zero timer with the dialog as context fires once the modal loop of Execute is running. That
  // is why WhenShown must be called before each Execute, once per showing. The steps and button
  // name are copied into the lambda because this function returns long before it runs.
  QTimer::singleShot(0, dialog, [dialog, steps, closeWith] {
    EXPECT_TRUE(dialog->isVisible());
    steps();
    // An empty name stands for the window being closed: reject() is called and no button is
    // pressed.
    if (closeWith.isEmpty())
      dialog->reject();
    else
      Click(dialog, closeWith);
  });
}

// --- "Lichtraumprofil" ----------------------------------------------------------------------

TEST(LichtraumDlg, ShowsTheVehicleWithTwoDecimalsAndTheDefaultButtonByRoute) {
  // One dialog serves both showings, so each Execute must set the buttons up afresh from its own
  // arguments.
  TLichtraumDlg dialog(nullptr);
  ClearanceVehicle vehicle;
  for (const bool routeEmpty : {true, false}) {
    WhenShown(
        &dialog,
        [&] {
          EXPECT_EQ(dialog.windowTitle(), "Lichtraumprofil");
          EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
          // A default ClearanceVehicle shows 100, 30, 10 and 80, each with a decimal comma and two
          // decimals.
          EXPECT_EQ(Text(&dialog, "LengthEdit"), "100,00");
          EXPECT_EQ(Text(&dialog, "WidthEdit"), "30,00");
          EXPECT_EQ(Text(&dialog, "OverSizeEdit"), "10,00");
          EXPECT_EQ(Text(&dialog, "DistEdit"), "80,00");
          EXPECT_EQ(Find<QGroupBox>(&dialog, "SizeGroup")->title(), "Fahrzeuggröße");
          EXPECT_EQ(Find<QGroupBox>(&dialog, "AxleGroup")->title(), "Achse");
          // The object names cross the captions: "OKBtn" reads "Profil" and "ProfileBtn" reads
          // "Neu", and the later tests rely on exactly this pairing.
          auto* profile = Find<QPushButton>(&dialog, "OKBtn");
          auto* fresh = Find<QPushButton>(&dialog, "ProfileBtn");
          EXPECT_EQ(profile->text(), "Profil");
          EXPECT_EQ(fresh->text(), "Neu");
          EXPECT_EQ(Find<QPushButton>(&dialog, "CancelBtn")->text(), "Ende");
          // With an empty route "Profil" is disabled and "Neu" is the default button; with a
          // route, "Profil" is enabled and is the default.
          EXPECT_EQ(profile->isEnabled(), !routeEmpty);
          EXPECT_EQ(profile->isDefault(), !routeEmpty);
          EXPECT_EQ(fresh->isDefault(), routeEmpty);
        },
        "CancelBtn");
    EXPECT_EQ(dialog.Execute(vehicle, routeEmpty), ClearanceChoice::End);
  }
}

TEST(LichtraumDlg, FieldsAreReadWhenLeftAndEachButtonAnswers) {
  TLichtraumDlg dialog(nullptr);
  ClearanceVehicle vehicle;
  WhenShown(
      &dialog,
      [&] {
        Type(&dialog, "LengthEdit", "12,5");
        EXPECT_EQ(Text(&dialog, "LengthEdit"), "12,50");
        Type(&dialog, "DistEdit", "abc");
        // Text that does not parse is read as 0, and the dialog shows it with a leading blank, as
        // " 0,00".
        EXPECT_EQ(Text(&dialog, "DistEdit"), " 0,00");
      },
      "ProfileBtn");
  // "Neu" answers New and writes every field back: length 12.5 and distance 0 as typed, width 30
  // and oversize 10 left at their defaults.
  EXPECT_EQ(dialog.Execute(vehicle, false), ClearanceChoice::New);
  EXPECT_EQ(vehicle, (ClearanceVehicle{12.5, 30, 10, 0}));
  WhenShown(
      &dialog, [] {}, "OKBtn");
  // The vehicle from the last answer goes in again, and "Profil" answers Profile.
  EXPECT_EQ(dialog.Execute(vehicle, false), ClearanceChoice::Profile);
  // Closed by the window: the values typed stay, no button decides.
  WhenShown(
      &dialog, [&] { Type(&dialog, "WidthEdit", "44"); }, "");
  // Even without a button, a field left before the window closed has already been written into the
  // vehicle.
  EXPECT_EQ(dialog.Execute(vehicle, false), ClearanceChoice::Closed);
  EXPECT_EQ(vehicle.VehicleWidth, 44);
}

// --- "Grundplattenassistent" ----------------------------------------------------------------

TEST(DeskDlg, EveryControlAtItsPlace) {
  TDeskDlg dialog(nullptr);
  BaseboardValues values;
  WhenShown(
      &dialog,
      [&] {
        EXPECT_EQ(dialog.windowTitle(), "Grundplattenassistent");
        EXPECT_EQ(dialog.size(), QSize(336, 316));
        // Expected rectangles are in parent coordinates, so the shape buttons at (8,16) and beyond
        // lie inside GroupBox1.
        struct Place {
          const char* name;
          QRect rect;
        } places[] = {
            {"GroupBox1", {8, 8, 153, 161}}, {"Platte1Btn", {8, 16, 64, 64}},  {"Platte2Btn", {80, 16, 64, 64}},
            {"Platte3Btn", {8, 88, 64, 64}}, {"Platte4Btn", {80, 88, 64, 64}}, {"GroupBox2", {8, 176, 153, 105}},
            {"Panel1", {168, 14, 154, 154}}, {"BitBtn2", {232, 232, 88, 24}},  {"OKBtn", {232, 264, 88, 24}},
        };
        for (const Place& p : places) {
          auto* w = Find<QWidget>(&dialog, p.name);
          if (w) EXPECT_EQ(w->geometry(), p.rect) << p.name;
        }
        EXPECT_EQ(Find<QWidget>(&dialog, "PaintBox1")->size(), QSize(152, 152));
        EXPECT_EQ(Find<QGroupBox>(&dialog, "GroupBox1")->title(), "Plattenform");
        EXPECT_EQ(Find<QGroupBox>(&dialog, "GroupBox2")->title(), "Abmessungen");
        // The trailing blanks belong to the caption; a later test checks that they do not show
        // when the button is drawn.
        EXPECT_EQ(Find<QPushButton>(&dialog, "OKBtn")->text(), "Erzeugen         ");
        EXPECT_EQ(Find<QPushButton>(&dialog, "BitBtn2")->text(), "Abbrechen");
        EXPECT_EQ(Find<QLabel>(&dialog, "ALabel")->text(), "a: ");
        EXPECT_EQ(Find<QLabel>(&dialog, "DLabel")->text(), "d:");
        for (const char* f : {"AEdit", "BEdit", "CEdit", "DEdit", "EEdit"}) EXPECT_EQ(Text(&dialog, f), "0") << f;
        EXPECT_TRUE(Find<QAbstractButton>(&dialog, "Platte1Btn")->isChecked());
        // "Erzeugen" is the default button but stays disabled until the current shape has all its
        // values.
        EXPECT_FALSE(Find<QPushButton>(&dialog, "OKBtn")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(&dialog, "OKBtn")->isDefault());
      },
      "BitBtn2");
  EXPECT_FALSE(dialog.Execute(values));
}

TEST(DeskDlg, EnabledFieldsFollowTheShape) {
  TDeskDlg dialog(nullptr);
  BaseboardValues values;
  WhenShown(
      &dialog,
      [&] {
        const char* fields[5] = {"AEdit", "BEdit", "CEdit", "DEdit", "EEdit"};
        const char* labels[5] = {"ALabel", "BLabel", "CLabel", "DLabel", "ELabel"};
        for (int shape = 1; shape <= 4; ++shape) {
          Click(&dialog, QString("Platte%1Btn").arg(shape));
          // The expected states come from BaseboardFieldsUsed, so the test checks that the dialog
          // follows that function for shapes 1 to 4 and not any fixed table.
          const std::array<bool, 5> used = BaseboardFieldsUsed(shape);
          for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(Find<QLineEdit>(&dialog, fields[i])->isEnabled(), used[i]) << shape << fields[i];
            EXPECT_EQ(Find<QLabel>(&dialog, labels[i])->isEnabled(), used[i]) << shape << labels[i];
          }
        }
      },
      "BitBtn2");
  EXPECT_FALSE(dialog.Execute(values));
  // Cancelling still leaves the last clicked shape, 4, in the values.
  EXPECT_EQ(values.Shape, 4);
}

TEST(DeskDlg, ValuesBuildThePreviewAndErzeugenAnswersWithThem) {
  TDeskDlg dialog(nullptr);
  BaseboardValues values;
  WhenShown(
      &dialog,
      [&] {
        auto* ok = Find<QPushButton>(&dialog, "OKBtn");
        Type(&dialog, "AEdit", "600");
        // With only a given, shape 1 is still incomplete; b completes it and unlocks the button.
        EXPECT_FALSE(ok->isEnabled());
        Type(&dialog, "BEdit", "12,5");
        EXPECT_EQ(Text(&dialog, "BEdit"), "12,50") << "a decimal comma is as good as a point";
        EXPECT_TRUE(ok->isEnabled());
        // An ASSERT here leaves only the steps lambda, so WhenShown still presses "OKBtn" and
        // Execute still returns.
        ASSERT_NE(dialog.Outline(), nullptr);
        EXPECT_EQ(dialog.Outline()->Items.size(), 4u);
        // The preview shows the outline in black on white.
        const QImage preview = dialog.PreviewImage();
        // More than 100 exactly black pixels means an outline was actually drawn, not just a blank
        // white image.
        int black = 0;
        for (int y = 0; y < preview.height(); ++y)
          for (int x = 0; x < preview.width(); ++x) black += preview.pixelColor(x, y) == Qt::black;
        EXPECT_GT(black, 100);
        // A shape whose values are not all given keeps the preview and locks "Erzeugen".
        Click(&dialog, "Platte2Btn");
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(dialog.Outline()->Items.size(), 4u);
        Click(&dialog, "Platte1Btn");
        // Back on shape 1, b becomes 1200, so the answer is a board of 600 by 1200 with c, d and e
        // left at 0.
        Type(&dialog, "BEdit", "1200");
      },
      "OKBtn");
  EXPECT_TRUE(dialog.Execute(values));
  EXPECT_EQ(values, (BaseboardValues{1, {600, 1200, 0, 0, 0}}));
  // The next showing starts from them: "Erzeugen" at once.
  WhenShown(
      &dialog, [&] { EXPECT_TRUE(Find<QPushButton>(&dialog, "OKBtn")->isEnabled()); }, "OKBtn");
  // Execute starts from the values passed in, so a complete set enables "Erzeugen" as soon as the
  // dialog is shown.
  EXPECT_TRUE(dialog.Execute(values));
  // "Abbrechen" drops the outline.
  WhenShown(
      &dialog, [] {}, "BitBtn2");
  EXPECT_FALSE(dialog.Execute(values));
  EXPECT_EQ(dialog.Outline(), nullptr);
}

// Saves a picture for a person to look at when ZEFKON_SCREENSHOTS names a folder.
void Screenshot(QWidget& w, const char* name) {
  const QString dir = qEnvironmentVariable("ZEFKON_SCREENSHOTS");
  // With the variable unset nothing is saved; otherwise a file of the same name in that folder is
  // overwritten.
  if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name));
}

// What the narrow controls show is read whole: a board of ten metres in every field, and
// "Erzeugen" drawn as a button with just that word would be, not pushed left by its blanks.
TEST(DeskDlg, ValuesAndTheCreateButtonAreShownWhole) {
  TDeskDlg dialog(nullptr);
  BaseboardValues values{3, {9999.99, 9999.99, 9999.99, 9999.99, 9999.99}};
  WhenShown(
      &dialog,
      [&] {
        for (const char* name : {"AEdit", "BEdit", "CEdit", "DEdit", "EEdit"}) {
          auto* f = Find<QLineEdit>(&dialog, name);
          EXPECT_EQ(f->text(), "9999,99") << name;
          // The room for text is the content area less the edit's own text margins.
          const QRect room = f->contentsRect().marginsRemoved(f->textMargins());
          // The edit keeps a margin of 2 pixels on either side inside its frame.
          EXPECT_LE(f->fontMetrics().horizontalAdvance(f->text()), room.width() - 4) << name;
          // The edit must end inside its parent, or its right part would be clipped.
          EXPECT_LE(f->geometry().right(), f->parentWidget()->width()) << name;
        }
        // AEdit must end left of DLabel, so the wide value does not run under the second column of
        // labels.
        EXPECT_LT(Find<QLineEdit>(&dialog, "AEdit")->geometry().right(), Find<QLabel>(&dialog, "DLabel")->x());
        auto* ok = Find<QPushButton>(&dialog, "OKBtn");
        ASSERT_TRUE(ok->isEnabled());
        // A reference dialog holds a default button captioned plainly "Erzeugen" with the same
        // geometry. It is shown so that it paints as a real window does, and the two pictures must
        // be equal pixel for pixel.
        QDialog other;
        QPushButton plain("Erzeugen", &other);
        plain.setGeometry(ok->geometry());
        plain.setDefault(true);
        other.show();
        EXPECT_EQ(ok->grab().toImage(), plain.grab().toImage());
        Screenshot(dialog, "desk_dialog.png");
      },
      "BitBtn2");
  EXPECT_FALSE(dialog.Execute(values));
}

TEST(LichtraumDlg, TheFourFieldsStandInOneColumn) {
  TLichtraumDlg dialog(nullptr);
  ClearanceVehicle vehicle;
  WhenShown(
      &dialog,
      [&] {
        // Each field is mapped into dialog coordinates, because the fields may sit in different
        // parents. The first field sets the column; -1 marks "not yet set".
        int left = -1;
        for (const char* name : {"LengthEdit", "WidthEdit", "OverSizeEdit", "DistEdit"}) {
          auto* f = Find<QLineEdit>(&dialog, name);
          const int x = f->mapTo(&dialog, QPoint(0, 0)).x();
          if (left < 0) left = x;
          EXPECT_EQ(x, left) << name;
        }
        Screenshot(dialog, "lichtraum_dialog.png");
      },
      "");
  // The window close ends this showing, so the answer is not checked.
  dialog.Execute(vehicle, false);
}

}  // namespace
}  // namespace zefkon
