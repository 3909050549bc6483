// The dialogs of moving and turning by typed numbers and the properties sheet, driven like a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "ui/exact_dialogs.h"

namespace zefkon {
namespace {

// A missing child is a non-fatal failure named in the output and comes back as null.
template <typename W>
W* Find(QWidget* dialog, const char* name) {
  W* w = dialog->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Runs the user's steps once the dialog is up; a dialog still open after them is cancelled.
void WhenShown(QDialog* dialog, std::function<void()> steps) {
  // Runs inside the modal loop that Execute starts. Rejecting a dialog still open afterwards stops
  // a test whose steps did not close it from blocking forever.
  QTimer::singleShot(0, dialog, [dialog, steps] {
    EXPECT_TRUE(dialog->isVisible());
    steps();
    if (dialog->isVisible()) dialog->reject();
  });
}

TEST(MoveByDlg, RefusesOkWhileAFieldHoldsNoNumberAndGivesTheTextsAsTyped) {
  TMoveByDlg dialog(nullptr);
  std::string dx = "0,00", dy = "0,00";
  bool stayedOpen = false;
  WhenShown(&dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "Um Strecke verschieben");
    EXPECT_EQ(Find<QLineEdit>(&dialog, "DxEdit")->text(), "0,00");
    auto* error = Find<QLabel>(&dialog, "ErrorLabel");
    EXPECT_TRUE(error->isHidden());
    // Each refused text leaves the dialog open with the editor's reason.
    const std::pair<const char*, const char*> bad[] = {
        {"", "ΔX: Bitte eine Zahl eingeben."},
        {"zehn", "ΔX: \"zehn\" ist keine Zahl."},
        {"1e309", "ΔX: \"1e309\" ist zu groß (erlaubt von -1000000 bis 1000000)."},
        {"1e12", "ΔX: \"1e12\" ist zu groß (erlaubt von -1000000 bis 1000000)."},
        {"NaN", "ΔX: \"NaN\" ist keine Zahl."},
    };
    // Each text must be refused: empty, words, a value beyond double range, a value beyond
    // ±1000000, and NaN, which counts as no number. The label gives the field name and the reason.
    for (const auto& [text, reason] : bad) {
      Find<QLineEdit>(&dialog, "DxEdit")->setText(QString::fromUtf8(text));
      Find<QAbstractButton>(&dialog, "OKBtn")->click();
      EXPECT_TRUE(dialog.isVisible()) << text;
      EXPECT_FALSE(error->isHidden()) << text;
      EXPECT_EQ(error->text().toStdString(), reason);
    }
    // Read before the final OK, since the dialog is closed afterwards.
    stayedOpen = dialog.isVisible();
    Find<QLineEdit>(&dialog, "DxEdit")->setText("250,5");
    // A comma in one field and a point in the other are both accepted.
    Find<QLineEdit>(&dialog, "DyEdit")->setText("-0.25");
    Find<QAbstractButton>(&dialog, "OKBtn")->click();
  });
  ASSERT_TRUE(dialog.Execute(dx, dy));
  EXPECT_TRUE(stayedOpen);
  // The texts come back exactly as typed, not as parsed numbers.
  EXPECT_EQ(dx, "250,5");
  EXPECT_EQ(dy, "-0.25");

  // Cancelled, the texts stay as they were given.
  WhenShown(&dialog, [&] {
    // Reopening hides the error shown the last time.
    EXPECT_TRUE(Find<QLabel>(&dialog, "ErrorLabel")->isHidden());
    Find<QLineEdit>(&dialog, "DxEdit")->setText("9");
    Find<QAbstractButton>(&dialog, "CancelBtn")->click();
  });
  // Cancel leaves dx as it was, not "9".
  EXPECT_FALSE(dialog.Execute(dx, dy));
  EXPECT_EQ(dx, "250,5");
}

TEST(RotateByDlg, TheAngleAndTheCentreChosen) {
  TRotateByDlg dialog(nullptr);
  std::string angle = "0,00";
  bool aboutBox = false;
  WhenShown(&dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "Um Winkel drehen");
    EXPECT_TRUE(Find<QRadioButton>(&dialog, "FirstEndRadio")->isChecked());
    // A number followed by a unit is refused like any other text that is not a number.
    Find<QLineEdit>(&dialog, "AngleEdit")->setText("15 Grad");
    Find<QAbstractButton>(&dialog, "OKBtn")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Find<QLabel>(&dialog, "ErrorLabel")->text(), "Winkel: \"15 Grad\" ist keine Zahl.");
    Find<QLineEdit>(&dialog, "AngleEdit")->setText("-15,5");
    Find<QRadioButton>(&dialog, "BoxCentreRadio")->click();
    Find<QAbstractButton>(&dialog, "OKBtn")->click();
  });
  ASSERT_TRUE(dialog.Execute(angle, aboutBox));
  EXPECT_EQ(angle, "-15,5");
  // True because the box centre radio was picked before OK.
  EXPECT_TRUE(aboutBox);
  // The centre last chosen is shown again.
  WhenShown(&dialog, [&] { EXPECT_TRUE(Find<QRadioButton>(&dialog, "BoxCentreRadio")->isChecked()); });
  // These steps click nothing, so WhenShown rejects the dialog and Execute returns false.
  EXPECT_FALSE(dialog.Execute(angle, aboutBox));
}

TEST(PropertiesDlg, ShowsTheSheetReadOnlyAndCopiesItAll) {
  TPropertiesDlg dialog(nullptr);
  const std::string sheet = "Klasse: Weiche\nEnde 1: X 564.90, Y 0.00, Richtung 0.00°, frei\n";
  // Cleared first, so text found there afterwards can only come from the copy button.
  QApplication::clipboard()->clear();
  WhenShown(&dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), "Eigenschaften");
    auto* text = Find<QPlainTextEdit>(&dialog, "PropertiesText");
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText().toStdString(), sheet);
    Find<QAbstractButton>(&dialog, "CopyBtn")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), sheet);
    Find<QAbstractButton>(&dialog, "CloseBtn")->click();
    EXPECT_FALSE(dialog.isVisible());
  });
  // The result is not checked; the steps close the dialog themselves.
  dialog.Execute(sheet);
}

}  // namespace
}  // namespace zefkon
