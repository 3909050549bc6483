// The dialog "Bibliotheken importieren": parameter files of a folder, filtered by scale, converted into libraries.
#pragma once

#include <QDialog>
#include <string>

#include "files/xtp_import.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace zefkon {

class TImportDlg : public QDialog {
 public:
  // Libraries go to trackDir/<name>, accessories to symbolDir/<name>. Lists the installed
  // collection when there is one.
  TImportDlg(std::string trackDir, std::string symbolDir, QWidget* parent = nullptr);

  // Lists the parameter files of folder, none ticked, with their scales and counts.
  void ShowFolder(const std::string& folder);
  // Shows only the files with a definition of that scale; an empty scale shows all.
  void SetScale(const QString& scale);
  // Shows only the files whose listed name holds text (any case); empty text shows all.
  void SetSearch(const QString& text);
  // Converts the ticked files that are shown, with the progress bar, then shows the summary.
  // "Anhalten" (or closing the dialog) stops it after the file being converted.
  void Import();

  const XtpImportSummary& Summary() const { return summary_; }
  // Escape and the window's close button stop an import as well.
  void reject() override;
  std::string Folder() const { return folder_; }

 private:
  void TickShown(bool on);
  void UpdateButtons();
  void SetBusy(bool busy);
  void ApplyFilter();

  std::string trackDir_, symbolDir_, folder_;
  QLabel* folderLabel_;
  QComboBox* scales_;
  QLineEdit* search_;
  QTreeWidget* files_;
  QProgressBar* progress_;
  QPlainTextEdit* summaryText_;
  QPushButton* import_;
  QPushButton* stop_;
  QPushButton* folderBtn_;
  XtpImportSummary summary_;
  bool busy_ = false, stopRequested_ = false;
};

// The German summary shown after an import: counts by kind, folders, what was skipped, and at most
// maxDetails lines of what each piece became and why.
std::string ImportSummaryText(const XtpImportSummary& s, std::size_t maxMessages = 200, std::size_t maxDetails = 2000);

}  // namespace zefkon
