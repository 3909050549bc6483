// The history's own rules: the bound on its memory, redo dropped by a new step, the saved mark.
#include <gtest/gtest.h>

#include "editor/undo.h"

namespace zefkon {
namespace {

// A record that only claims a size and counts how often it was undone and redone.
class SizedRecord : public TZefUndoObj {
 public:
  SizedRecord(std::size_t bytes, int& undone) : bytes_(bytes), undone_(undone) {}
  void Undo(OwnedList&) override { ++undone_; }
  void Redo(OwnedList&) override { --undone_; }
  std::size_t Bytes() const override { return bytes_; }
  void Touches(const OwnedList&, const Announce&, const Announce&) const override {}  // no plan object

 private:
  std::size_t bytes_;
  int& undone_;
};

std::unique_ptr<TZefHistoryStep> Step(const std::string& name, std::size_t bytes, int& undone) {
  auto step = std::make_unique<TZefHistoryStep>();
  step->name = name;
  step->records.push_back(std::make_unique<SizedRecord>(bytes, undone));
  return step;
}

TEST(History, KeepsAtLeastAHundredStepsAndDropsTheOldestBeyondTheBound) {
  struct Case {
    const char* what;
    std::size_t stepBytes;
    int pushed;
    std::size_t kept;
  } cases[] = {
      {"small steps are all kept", 1000, 300, 300},
      {"large steps: a hundred are kept whatever they hold", std::size_t{10} << 20, 150, 100},
      {"middling steps: as many as fit in the bound", std::size_t{2} << 20, 200, 127},
  };
  for (const Case& c : cases) {
    TZefUndoList history;
    int undone = 0;
    OwnedList plan;
    for (int i = 0; i < c.pushed; ++i) history.Push(Step("S" + std::to_string(i), c.stepBytes, undone));
    EXPECT_EQ(history.Steps(), c.kept) << c.what;
    EXPECT_EQ(history.UndoName(), "S" + std::to_string(c.pushed - 1)) << c.what;
    EXPECT_TRUE(history.Steps() <= TZefUndoList::kMinSteps || history.Bytes() <= TZefUndoList::kMaxBytes) << c.what;
    // Everything kept can be undone, the newest first.
    while (history.CanUndo()) history.Undo(plan);
    EXPECT_EQ(undone, static_cast<int>(c.kept)) << c.what;
  }
}

TEST(History, ANewStepDropsRedoAndTheSavedMarkFollowsTheSteps) {
  TZefUndoList history;
  int undone = 0;
  OwnedList plan;
  history.Push(Step("A", 10, undone));
  history.Push(Step("B", 10, undone));
  history.MarkSaved();
  EXPECT_TRUE(history.AtSaved());
  EXPECT_EQ(history.Undo(plan), "B");
  EXPECT_FALSE(history.AtSaved());
  EXPECT_EQ(history.RedoName(), "B");
  EXPECT_EQ(history.Redo(plan), "B");
  EXPECT_TRUE(history.AtSaved());
  // Back behind the saved state and on with a new step: the saved state can never come back.
  history.Undo(plan);
  history.Push(Step("C", 10, undone));
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.UndoName(), "C");
  EXPECT_FALSE(history.AtSaved());
  history.Undo(plan);
  EXPECT_FALSE(history.AtSaved());
  EXPECT_EQ(history.Undo(plan), "A");
  EXPECT_EQ(history.Undo(plan), "");
}

}  // namespace
}  // namespace zefkon
