// The statistics dialog "Statistik": the plan's size, track length, counts and the two parts lists.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "model/objects.h"

class QLabel;
class QListWidget;

namespace zefkon {

class TStatistik : public QDialog {
 public:
  explicit TStatistik(QWidget* parent = nullptr);

  // Fills the labels and lists from the plan and shows the dialog modally.
  int Execute(const std::string& fileName, const OwnedList& plan);
  // Fills without showing (FormShow's part).
  void Fill(const std::string& fileName, const OwnedList& plan);

  // What "Drucken" does: prints the list.
  std::function<void()> onPrint;

 private:
  QLabel* fileName_ = nullptr;
  QLabel* size_ = nullptr;
  QLabel* length_ = nullptr;
  QLabel* trackCount_ = nullptr;
  QLabel* symbolCount_ = nullptr;
  QListWidget* tracks_ = nullptr;
  QListWidget* symbols_ = nullptr;
};

}  // namespace zefkon
