// Texts: placing them in text mode (12) and editing an existing one.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "editor/editor.h"
#include "model/cp1252.h"
#include "model/drawing.h"

namespace zefkon {

namespace {

// The size field as typed: a whole number with a point or a comma, nothing else.
bool ParseSize(const std::string& text, double& value) {
  std::string s = text;
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t start = 0;
  while (start < s.size() && blank(static_cast<unsigned char>(s[start]))) ++start;
  s = s.substr(start);
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty() || s.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double LimitSize(double size) { return std::clamp(size, Editor::kMinTextSize, Editor::kMaxTextSize); }

// The dialog speaks Unicode; plans keep Windows-1252. A character without a byte there
// becomes a visible '?', never broken bytes.
std::string StoredText(const std::string& typed) {
  std::string bytes = Utf8ToCp1252(typed);
  if (bytes.size() > static_cast<size_t>(TZefText::kCapacity)) bytes.resize(TZefText::kCapacity);
  return bytes;
}

}  // namespace

bool Editor::AskText(std::string& text, double& size, bool& sizeValid) {
  std::string typed = Cp1252ToUtf8(text);
  std::string sizeText = ShownNumber(size, 2);
  if (!Host.AskTextEntry(typed, sizeText)) return false;
  text = StoredText(typed);
  double parsed = 0;
  sizeValid = ParseSize(sizeText, parsed);
  if (sizeValid)
    size = LimitSize(parsed);
  else
    Host.ShowError("\"" + sizeText + "\" ist keine gültige Zahl.");
  return true;
}

void Editor::TextPress(const MouseEvent&) {
  std::string text;
  double size = Settings.TextSize;
  bool sizeValid = false;
  if (!AskText(text, size, sizeValid)) return;
  if (!sizeValid) return;
  auto set = std::make_unique<TZefSet>();
  auto item = std::make_unique<TZefText>(text, LastPoint.X, LastPoint.Y);
  item->Size = size;
  set->AddItem(std::move(item));
  set->SetLayer(Layers.CurrentLayer);
  Edit.Added(set.get());
  PlanList.push_back(std::move(set));
}

void Editor::EditText(TZefText& t) {
  std::string text = t.Text;
  double size = t.Size;
  bool sizeValid = false;
  if (!AskText(text, size, sizeValid)) return;
  EditScope edit(*this, "Text ändern");
  Edit.Name("Text ändern");
  Edit.Change(OwnerOf(PlanList, &t));
  // A size that is no number keeps the old size; the new wording stays.
  t.Text = text;
  if (sizeValid) t.Size = size;
}

}  // namespace zefkon
