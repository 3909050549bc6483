// German for the whole program, whatever locale the session was started with.
#include "ui/german_locale.h"

#include <clocale>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zefkon {

void PrepareGermanEnvironment() {
  // LC_ALL outranks every other variable the toolkit looks at. Read once, when the toolkit starts:
  // setting the default locale later does not reach the file dialogs' dates and sizes.
  qputenv("LC_ALL", "de_DE.UTF-8");
}

bool UseGermanLocale(QCoreApplication& app) {
  // The toolkit set the C library's locale from the environment; numbers read and written with
  // printf and strtod keep the point as their decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  const QLocale german(QLocale::German, QLocale::Germany);
  QLocale::setDefault(german);
  auto* translator = new QTranslator(&app);
  if (!translator->load(german, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace zefkon
