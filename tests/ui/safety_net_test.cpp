// The window's safety net: an error no handler caught saves the open plan beside the settings and
// tells the user where, instead of ending the program with the plan lost.
#include "ui/safety_net.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <stdexcept>

#include "files/archive.h"
#include "support/plan_factory.h"
#include "ui/main_window.h"

namespace zefkon {
namespace {

namespace fs = std::filesystem;

// A widget whose handler fails as a fault of the program would.
class Failing : public QWidget {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Testfehler");
    return QWidget::event(e);
  }
};

TEST(SafetyNet, AnUnexpectedErrorSavesTheOpenPlanBesideTheSettingsAndSaysWhere) {
  // The tests run under the program's own application object.
  ASSERT_NE(dynamic_cast<ZefApplication*>(QCoreApplication::instance()), nullptr);
  QTemporaryDir dir;
  const std::string config = dir.filePath("config").toStdString();
  qputenv("ZEFKON_CONFIG_DIR", QFile::encodeName(QString::fromStdString(config)));
  const std::string planFile = dir.filePath("plan.glp").toStdString();
  const OwnedList plan = testing::MakeMixedPlan(5);
  ASSERT_TRUE(TZefArchive().WritePlan(planFile, plan).ok);
  TMainForm form(QStringList{});
  form.Core().Settings.DataDir = "/nonexistent/";
  ASSERT_TRUE(form.Core().LoadPlanFile(planFile));

  std::vector<std::string> told;
  const auto end = ZefApplication::endAfterError;
  ZefApplication::endAfterError = [&](const std::string& message) { told.push_back(message); };
  Failing failing;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&failing, &event);
  QCoreApplication::sendEvent(&failing, &event);  // a second one gets a file of its own
  ZefApplication::endAfterError = end;

  std::vector<std::string> saved;
  for (const auto& e : fs::directory_iterator(config)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("RETTUNG-", 0) == 0 && name.ends_with(".glp")) saved.push_back(e.path().string());
  }
  ASSERT_EQ(told.size(), 2u);
  ASSERT_EQ(saved.size(), 2u);
  for (const std::string& message : told) {
    EXPECT_NE(message.find("unerwarteten Fehlers beendet werden (Testfehler)"), std::string::npos) << message;
    EXPECT_NE(message.find("Der offene Gleisplan wurde gesichert in:\n" + config + "/RETTUNG-"), std::string::npos)
        << message;
  }
  // The rescued file is the plan, and the window's plan is as it was.
  EXPECT_EQ(form.Core().PlanList.size(), plan.size());
  EXPECT_FALSE(form.Core().Modified);
  ASSERT_TRUE(form.Core().LoadPlanFile(saved[0]));
  EXPECT_EQ(form.Core().PlanList.size(), plan.size());
}

}  // namespace
}  // namespace zefkon
