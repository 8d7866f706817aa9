#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "forms/main/frmMain.h"
#include "ui/QtFormHost.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/EnterClicks.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

// The view of frmMain. Every user event goes to the model's handler, and
// Sync() then mirrors the whole model; the view decides nothing itself.
class MainWindow final : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(frmMain& model, QtFormHost& host, QWidget* parent = nullptr);
  ~MainWindow() override;

  // After the model's Form_Load: mirrors it and shows the window unless the
  // model keeps it hidden. Until then the window stays hidden.
  void Start();
  void Sync();

  // The popup menus that the menu bar does not show, by name.
  QMenu* PopupMenu(const std::string& name) const;

  // For tests: when set, a popup menu the model asks for is handed to the
  // hook instead of being shown; the hook returns the object name of the
  // item the user picks (empty: the menu was dismissed), and an enabled
  // item picked runs as if clicked.
  std::function<QString(QMenu&)> popupHook;

  // What a drag of bookmark row k carries: the row, for a drop in this
  // window, and the bookmark as a link for other programs ("text/uri-list",
  // "text/x-moz-url" with its name, "text/plain"). Null for a free row.
  QMimeData* RowDragData(int k);
  // For tests: when set, a drag started on a row is handed to the hook
  // instead of to the window system's drag loop.
  std::function<void(QMimeData*)> dragHook;

 signals:
  // The model has unloaded: the program ends.
  void unloaded();

 protected:
  // The mouse wheel anywhere over the category column scrolls it.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  // Right-clicks and dropped web links on the category buttons.
  bool FilterCategoryButton(QObject* watched, QEvent* event);
  // A row's drag: its start, and rows dropped between.
  bool FilterRow(QObject* watched, QEvent* event);
  int RowOfLabel(QObject* object) const;
  // A row dropped in the gap between two rows, on the client area.
  bool FilterGapDrop(QEvent* event);
  // The row a drag carries from this window, or 0.
  int DraggedRow(const QMimeData& mime) const;
  void BuildMenus();
  QMenu* BuildMenu(const MenuItem& item, QWidget* parent);
  void MenuTriggered(const std::string& name);
  void OnFocusChanged(QWidget* now);
  std::string ControlName(QWidget* widget) const;
  void AfterEvent();
  void SyncOnce();
  void SyncMenu(const MenuItem& item);
  void KeepFixedSize();
  // Pops up the menu a mouse-down handler asked for, at `at` on the screen.
  void ServePopup(const QPoint& at);
  int SlotOfButton(QObject* object) const;

  frmMain& model_;
  QtFormHost& host_;
  QWidget* client_;
  TwipsScale scale_;

  std::array<QPushButton*, kSlots> cats_{};
  std::array<ClickableLabel*, kRows> rows_{};
  QScrollBar* VScroll1_ = nullptr;
  EnterClicks* enterClicks_ = nullptr;
  int wheelRest_ = 0;   // wheel turning not yet a whole notch
  int pressedRow_ = 0;  // the row the left button went down on, for a drag
  QPoint pressedAt_;
  QLabel* lblBookmarkHead_ = nullptr;
  QLabel* lblBookmarkClipBoard_ = nullptr;
  std::vector<std::pair<QLabel*, const Control*>> labels_;
  QLineEdit *txtName_ = nullptr, *txtAddress_ = nullptr, *txtLstVisit_ = nullptr, *txtAdditionDate_ = nullptr;
  QPlainTextEdit* txtDescription_ = nullptr;
  QPushButton* btnGo_ = nullptr;
  std::vector<QFrame*> lines_;

  std::map<std::string, QAction*> actions_;
  std::map<std::string, QMenu*> popups_;
  std::set<std::string> controlNames_;

  QMetaObject::Connection focusConnection_;
  bool started_ = false;
  bool closing_ = false;
  bool syncing_ = false;
  bool resync_ = false;
  bool inFocusHandler_ = false;
  bool focusPending_ = false;
  std::string pendingFocus_;
};

}  // namespace linkshelf
