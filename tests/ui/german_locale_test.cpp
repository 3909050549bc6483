// The program's language: German dates and the toolkit's own dialog words, with the decimal point kept.
#include "ui/german_locale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <cstdio>

namespace zefkon {
namespace {

TEST(GermanLocale, DatesAndTheToolkitsDialogWordsAreGermanAndNumbersKeepThePoint) {
  const QLocale before;
  // A session whose numbers use a comma, where the system has one to offer.
  const bool commaSession = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  ASSERT_TRUE(UseGermanLocale(*QCoreApplication::instance())) << "the toolkit's German translations are missing";
  EXPECT_EQ(QLocale().language(), QLocale::German);
  EXPECT_EQ(QLocale().toString(QDate(2024, 12, 3), "d. MMM yyyy").toStdString(), "3. Dez. 2024");
  // Column heads and buttons of the file dialogs.
  EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "Date Modified").toStdString(), "Änderungsdatum");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").toStdString(), "&Öffnen");
  // Plans, settings and the dialogs' number fields are written and read with a point.
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", 1.5);
  EXPECT_STREQ(text, "1.50") << (commaSession ? "after a German session locale" : "");

  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace zefkon
