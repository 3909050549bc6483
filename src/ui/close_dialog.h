// The gap-closing dialog "Schließen": the piece list, the search on a worker thread and its results.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "closing/gap_search.h"
#include "closing/search_worker.h"
#include "editor/editor_host.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zefkon {

class TZefCloseDlg : public QDialog {
 public:
  explicit TZefCloseDlg(QWidget* parent);
  ~TZefCloseDlg() override;

  // Shows the dialog for the request's folder, ends and tolerances; true when the user applied a
  // result line (request.result).
  bool Execute(CloseRequest& request);

  // The editor's call before showing: the library folder and the two ends.
  void SetCloseParams(const std::string& dir, const closing::GapEnd& a, const closing::GapEnd& b,
                      const closing::ClosingTolerances& tolerances);
  // What the show does: the piece list from the folder, the offsets, an empty result list.
  void FormShow();
  bool Searching() const { return worker_.Busy(); }
  // Takes the search's changes into the result list at once (the window does it every 20 ms).
  void TakeResults();

  std::string CloseResult;  // the applied line, Windows-1252; empty when cancelled
  bool CloseAccepted = false;
  int FoundCount = 0;

 protected:
  void done(int result) override;

 private:
  void SearchBtnClick();
  void StopSearchBtnClick();
  void CloseResultListBoxClick();
  void AnwendenBtnClick();
  void CancelBtnClick();
  void UpBtnClick();
  void DownBtnClick();
  void SaveBtnClick();
  void Timer1Timer();
  void SearchFinished();
  void MoveEntry(int from, int to);
  std::vector<closing::PieceEntry> Entries() const;
  void AddResult(const closing::ResultLine& line);
  void ShowResult(int row, const closing::ResultLine& line);

  std::string closeLibraryDir_;
  closing::GapEnd a_, b_;
  closing::ClosingTolerances tolerances_;
  std::vector<closing::ResultLine> results_;
  closing::SearchWorker worker_;

  QListWidget* pieceList_ = nullptr;
  QListWidget* resultList_ = nullptr;
  QPushButton *upBtn_ = nullptr, *downBtn_ = nullptr, *saveBtn_ = nullptr, *searchBtn_ = nullptr;
  QPushButton *stopBtn_ = nullptr, *cancelBtn_ = nullptr, *anwendenBtn_ = nullptr;
  QLabel *xLabel_ = nullptr, *yLabel_ = nullptr, *angleLabel_ = nullptr, *foundLabel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTimer* timer1_ = nullptr;  // the busy indicator, every 250 ms
  QTimer* poll_ = nullptr;    // takes the results over while the search runs
};

}  // namespace zefkon
