// The help window: the help pages beside the program, shown by Qt's rich-text browser.
#include "ui/help_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "config/program_folder.h"

namespace zefkon {

namespace {

QString& FolderOverride() {
  static QString folder;
  return folder;
}

QString IndexPage() { return QDir(THelpWindow::Folder()).filePath("index.html"); }

}  // namespace

QString THelpWindow::Folder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  const std::string data = DataFolderOf(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/");
  return QFile::decodeName(QByteArray::fromStdString(data)) + "help";
}

void THelpWindow::SetFolder(const QString& folder) { FolderOverride() = folder; }

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle("Zefkon – Hilfe");
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("HelpBrowser");
  browser_->setOpenExternalLinks(true);  // links into the pages stay here; web links go to a browser if there is one
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  // A readable column of text, never larger than the screen.
  QSize size(760, 640);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.9);
  resize(size);
}

bool THelpWindow::ShowContext(int context, QWidget* parent) {
  const QString page = IndexPage();
  if (!QFileInfo::exists(page)) return false;
  THelpWindow* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* help = dynamic_cast<THelpWindow*>(w)) window = help;
  if (!window) {
    // Owned by the main window when there is one, so it closes with the program.
    QWidget* owner = parent ? parent->window() : nullptr;
    while (owner && owner->parentWidget()) owner = owner->parentWidget()->window();
    window = new THelpWindow(owner);
  }
  QUrl url = QUrl::fromLocalFile(page);
  if (window->browser_->source() != url) window->browser_->setSource(url);
  window->browser_->scrollToAnchor(QString("k%1").arg(context));
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

void THelpWindow::ShowContextOrSay(int context, QWidget* parent) {
  if (ShowContext(context, parent)) return;
  QMessageBox box(QMessageBox::Critical, "Zefkon", "Die Hilfe ist nicht installiert.", QMessageBox::NoButton, parent);
  box.setDefaultButton(box.addButton("OK", QMessageBox::AcceptRole));
  box.exec();
}

}  // namespace zefkon
