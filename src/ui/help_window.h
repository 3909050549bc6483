// The program's own help window: the shipped help pages in a rich-text browser, at a help context's section.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace zefkon {

class THelpWindow : public QWidget {
 public:
  // Opens the help window (one for the whole program, created on first use) at the section of
  // the help context, or at the top when the pages have no such section. False, and nothing
  // opens, when the help pages are not installed. Works without a web browser.
  static bool ShowContext(int context, QWidget* parent = nullptr);
  // As ShowContext, and tells the user "Die Hilfe ist nicht installiert." when the pages are missing.
  static void ShowContextOrSay(int context, QWidget* parent);

  // The folder of the help pages: "help" beside the program, unless set (tests set it).
  static QString Folder();
  static void SetFolder(const QString& folder);

  QTextBrowser* Browser() const { return browser_; }

 private:
  explicit THelpWindow(QWidget* parent);
  QTextBrowser* browser_;
};

}  // namespace zefkon
