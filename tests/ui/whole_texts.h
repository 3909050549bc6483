// Finds texts a dialog cuts off: captions, labels, group titles and list entries too wide or too tall for their place.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace zefkon {

// One line per cut text, naming the widget and the text; empty when every text is whole.
inline QStringList CutTexts(QWidget* root) {
  QStringList cut;
  auto note = [&cut](const QWidget* w, const QString& text) {
    cut << (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()) + ": " + text;
  };
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
      const bool whole = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                           : label->width() >= label->minimumSizeHint().width() &&
                                                 label->height() >= label->minimumSizeHint().height();
      if (!whole) note(label, label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (button->text().isEmpty()) continue;
      bool whole;
      if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) {
        // A push button's size hint has a minimum width of its own; what counts is its caption
        // (blanks around it are only room) with a few pixels of frame.
        const QFontMetrics fm(button->font());
        const QString caption = QString(button->text()).remove('&').trimmed();
        whole = button->width() >= fm.horizontalAdvance(caption) + 8 && button->height() >= fm.height() + 2;
      } else {
        whole = button->width() >= button->sizeHint().width() - 1;  // the indicator and its text
      }
      if (!whole) note(button, button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (group->width() < group->fontMetrics().horizontalAdvance(group->title()) + 12) note(group, group->title());
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
      const QFontMetrics fm(list->font());
      const int room = list->viewport()->width();
      for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const QRect r = list->visualItemRect(item);
        if (r.isEmpty()) continue;
        const int icon = item->icon().isNull() ? 0 : list->iconSize().width() + 4;
        if (list->wordWrap()) {
          // Wrapped lines must stay inside the list and fit their place in height.
          const QRect need = fm.boundingRect(QRect(0, 0, r.width() - icon - 6, 100000),
                                             Qt::TextWordWrap, item->text());
          if (r.right() >= room || need.height() > r.height() || need.width() > r.width() - icon)
            note(list, item->text() + QString(" (%1 px wide, %2 px shown)")
                                        .arg(fm.horizontalAdvance(item->text()) + icon)
                                        .arg(room - r.x()));
        } else if (r.width() < fm.horizontalAdvance(item->text()) + icon || r.right() >= room) {
          // Scrolling sideways would show the rest, but a line should be whole as it comes up.
          note(list, item->text() + QString(" (%1 px wide, %2 px shown)")
                                        .arg(fm.horizontalAdvance(item->text()) + icon)
                                        .arg(room - r.x()));
        }
      }
    }
  }
  return cut;
}

}  // namespace zefkon
