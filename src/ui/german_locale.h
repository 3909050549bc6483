// The program speaks German whatever the environment says: dates and month names, the units of the
// printer dialogs, and the toolkit's own words in its file, colour and print dialogs.
#pragma once

class QCoreApplication;

namespace zefkon {

// Before the application object exists: the toolkit reads the system locale (which the file
// dialogs use for their dates) from the environment when it starts.
void PrepareGermanEnvironment();

// With the application object: German (Germany) becomes the default locale, the toolkit's German
// translations are installed (owned by app), and the C library keeps the decimal point the plan
// files and number fields rely on. False when the translations are not installed.
bool UseGermanLocale(QCoreApplication& app);

}  // namespace zefkon
