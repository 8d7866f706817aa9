#include "ui/MainWindow.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include "ui/DropData.h"
#include "ui/ViewSupport.h"

namespace linkshelf {

namespace {
const std::string kNamelessRow = "(no name)";
}  // namespace

MainWindow::MainWindow(frmMain& model, QtFormHost& host, QWidget* parent)
    : QMainWindow(parent), model_(model), host_(host), client_(new QWidget(this)), scale_(*this) {
  setObjectName("frmMain");
  // No maximise button: the window has one fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(FormFont());
  client_->setObjectName("client");
  setCentralWidget(client_);
  KeepFixedSize();

  BuildControls();
  BuildMenus();

  host_.SetMainWindow(this, [this] { Sync(); });
  focusConnection_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
  Sync();
}

// The children go after this class's members; the focus moves they cause
// must not reach a half-destroyed window.
MainWindow::~MainWindow() {
  disconnect(focusConnection_);
  host_.SetMainWindow(nullptr, {});
}

void MainWindow::KeepFixedSize() {
  client_->setFixedSize(scale_.Size(model_.client.width, model_.client.height));
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::BuildControls() {
  const CategoryBrowser& browser = model_.browser;
  DetailsPanel& details = model_.details;
  enterClicks_ = new EnterClicks(this);

  // Rows first and buttons after them: a button is drawn over the row that
  // shares its top, as the column's layout expects.
  for (int k = 1; k <= kRows; ++k) {
    auto* row = new ClickableLabel(client_);
    row->setObjectName(ToQt(browser.Row(k).name));
    row->installEventFilter(this);
    row->setAcceptDrops(true);
    connect(row, &ClickableLabel::clicked, this, [this, k] {
      model_.bookmark_Click(k);
      AfterEvent();
    });
    connect(row, &ClickableLabel::rightPressed, this, [this, k](const QPoint& at) {
      model_.bookmark_MouseDown(k, frmMain::kRightButton);
      ServePopup(at);
    });
    rows_[static_cast<std::size_t>(k - 1)] = row;
  }
  for (int n = 1; n <= kSlots; ++n) {
    auto* button = new QPushButton(client_);
    button->setObjectName(ToQt(browser.Slot(n).name));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
    button->installEventFilter(enterClicks_);
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, n] {
      model_.Cat_Click(n);
      AfterEvent();
    });
    button->setAcceptDrops(true);
    cats_[static_cast<std::size_t>(n - 1)] = button;
  }
  for (QPushButton* button : cats_) button->raise();

  VScroll1_ = new QScrollBar(Qt::Vertical, client_);
  VScroll1_->setObjectName(ToQt(browser.VScroll1.name));
  // Sync sets the range and value with signals blocked, so this is the user.
  // The thumb keeps one size, whatever the range (a column with nothing to
  // scroll showed a half-length thumb): the page step is left at 0 and a
  // click in the groove moves by the model's LargeChange here.
  connect(VScroll1_, &QScrollBar::actionTriggered, this, [this](int action) {
    const int step = model_.browser.VScroll1.largeChange;
    if (action == QAbstractSlider::SliderPageStepAdd) VScroll1_->setSliderPosition(VScroll1_->value() + step);
    if (action == QAbstractSlider::SliderPageStepSub) VScroll1_->setSliderPosition(VScroll1_->value() - step);
  });
  client_->installEventFilter(this);
  client_->setAcceptDrops(true);  // rows dropped between rows
  VScroll1_->installEventFilter(this);
  connect(VScroll1_, &QScrollBar::valueChanged, this, [this](int value) {
    model_.VScroll1_Change(value);
    AfterEvent();
  });

  lblBookmarkHead_ = MakeLabel(client_, model_.lblBookmarkHead);
  lblBookmarkHead_->setFont(HeadingFont());
  lblBookmarkClipBoard_ = MakeLabel(client_, model_.lblBookmarkClipBoard);

  QLabel* detailHead = MakeLabel(client_, details.lblDetailHead);
  detailHead->setFont(HeadingFont());
  labels_ = {{lblBookmarkHead_, &model_.lblBookmarkHead},
             {lblBookmarkClipBoard_, &model_.lblBookmarkClipBoard},
             {detailHead, &details.lblDetailHead}};
  for (const Control* caption : {&details.lblName, &details.lblAddress, &details.lblDescription, &details.lblLstVisit,
                                 &details.lblAdditionDate}) {
    labels_.emplace_back(MakeLabel(client_, *caption), caption);
  }

  auto makeBox = [this](Control& control) {
    auto* box = new QLineEdit(client_);
    box->setObjectName(ToQt(control.name));
    // The model must see what is typed before the box loses the focus.
    connect(box, &QLineEdit::textEdited, this, [&control](const QString& text) { control.caption = ToStd(text); });
    return box;
  };
  txtName_ = makeBox(details.txtName);
  txtAddress_ = makeBox(details.txtAddress);
  txtDescription_ = new QPlainTextEdit(client_);
  txtDescription_->setObjectName(ToQt(details.txtDescription.name));
  txtDescription_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtDescription_->setTabChangesFocus(true);
  connect(txtDescription_, &QPlainTextEdit::textChanged, this, [this] {
    if (!syncing_) model_.details.txtDescription.caption = ToStd(txtDescription_->toPlainText());
  });
  txtLstVisit_ = makeBox(details.txtLstVisit);
  txtAdditionDate_ = makeBox(details.txtAdditionDate);
  btnGo_ = new QPushButton(client_);
  btnGo_->setObjectName(ToQt(details.btnGo.name));
  btnGo_->setFocusPolicy(Qt::StrongFocus);
  btnGo_->setAutoDefault(false);
  btnGo_->installEventFilter(enterClicks_);
  connect(btnGo_, &QPushButton::clicked, this, [this] {
    model_.btnGo_Click();
    AfterEvent();
  });
  QWidget::setTabOrder(txtName_, txtAddress_);
  QWidget::setTabOrder(txtAddress_, txtDescription_);
  QWidget::setTabOrder(txtDescription_, txtLstVisit_);
  QWidget::setTabOrder(txtLstVisit_, txtAdditionDate_);
  QWidget::setTabOrder(txtAdditionDate_, btnGo_);

  for (const FormLine& line : model_.lines) {
    auto* frame = new QFrame(client_);
    frame->setObjectName(ToQt(line.name));
    frame->setFrameShadow(QFrame::Sunken);
    const int x = scale_.X(std::min(line.x1, line.x2));
    const int y = scale_.Y(std::min(line.y1, line.y2));
    if (line.y1 == line.y2) {
      frame->setFrameShape(QFrame::HLine);
      frame->setGeometry(x, y - 1, scale_.X(std::abs(line.x2 - line.x1)), 2);
    } else {
      frame->setFrameShape(QFrame::VLine);
      frame->setGeometry(x - 1, y, 2, scale_.Y(std::abs(line.y2 - line.y1)));
    }
    frame->lower();
    lines_.push_back(frame);
  }

  for (QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->objectName().isEmpty()) controlNames_.insert(ToStd(child->objectName()));
  }
}

void MainWindow::BuildMenus() {
  for (const MenuItem& item : model_.menus.bar) {
    QMenu* menu = BuildMenu(item, this);
    if (item.visible) {
      menuBar()->addMenu(menu);
    } else {
      popups_[item.name] = menu;
    }
  }
}

QMenu* MainWindow::BuildMenu(const MenuItem& item, QWidget* parent) {
  auto* menu = new QMenu(ToQt(item.caption), parent);
  menu->setObjectName(ToQt(item.name));
  actions_[item.name] = menu->menuAction();
  for (const MenuItem& sub : item.items) {
    if (sub.IsSeparator()) {
      menu->addSeparator();
    } else if (!sub.items.empty()) {
      menu->addMenu(BuildMenu(sub, menu));
    } else {
      QAction* action = menu->addAction(ToQt(sub.caption));
      action->setObjectName(ToQt(sub.name));
      // "; " separates the keys of an item that has several.
      if (!sub.shortcut.empty()) action->setShortcuts(QKeySequence::listFromString(ToQt(sub.shortcut)));
      const std::string name = sub.name;
      connect(action, &QAction::triggered, this, [this, name] { MenuTriggered(name); });
      actions_[sub.name] = action;
    }
  }
  return menu;
}

QMenu* MainWindow::PopupMenu(const std::string& name) const {
  auto it = popups_.find(name);
  return it == popups_.end() ? nullptr : it->second;
}

void MainWindow::MenuTriggered(const std::string& name) {
  // The table runs the item's command; an item whose command is not built
  // is disabled and runs nothing.
  if (model_.menus.Run(name)) AfterEvent();
}

std::string MainWindow::ControlName(QWidget* widget) const {
  if (!widget || widget->window() != this) return {};
  for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    const std::string name = ToStd(w->objectName());
    if (controlNames_.count(name)) return name;
  }
  return {};
}

void MainWindow::OnFocusChanged(QWidget* now) {
  // An open menu does not take the focus: the box being edited keeps it.
  if (QApplication::activePopupWidget()) return;
  std::string name = ControlName(now);
  // A handler that shows a message moves the focus while it runs; the model
  // hears of the place the focus ends up once the handler has returned.
  if (inFocusHandler_) {
    pendingFocus_ = name;
    focusPending_ = true;
    return;
  }
  inFocusHandler_ = true;
  for (int pass = 0; pass < 4; ++pass) {
    focusPending_ = false;
    model_.Active = isActiveWindow();
    model_.FocusChanged(name);
    if (!focusPending_) break;
    name = pendingFocus_;
  }
  inFocusHandler_ = false;
  AfterEvent();
}

void MainWindow::AfterEvent() {
  Sync();
  if (model_.unloaded && !closing_) close();
}

void MainWindow::Start() {
  started_ = true;
  Sync();
  if (model_.unloaded) {
    emit unloaded();
    return;
  }
  if (model_.Visible) show();
}

void MainWindow::Sync() {
  if (syncing_) {
    resync_ = true;
    return;
  }
  syncing_ = true;
  // Mirroring can move the focus (a hidden or disabled box loses it), which
  // runs model handlers; mirror again until the model is still.
  for (int pass = 0; pass < 4; ++pass) {
    resync_ = false;
    SyncOnce();
    if (!resync_) break;
  }
  syncing_ = false;
}

void MainWindow::SyncOnce() {
  const QString caption = ToQt(model_.Caption);
  if (windowTitle() != caption) setWindowTitle(caption);

  const CategoryBrowser& browser = model_.browser;
  for (int n = 1; n <= kSlots; ++n) {
    const Control& slot = browser.Slot(n);
    QPushButton& button = *cats_[static_cast<std::size_t>(n - 1)];
    MirrorPlace(button, slot, scale_);
    const int room = button.contentsRect().width() - 2 * button.style()->pixelMetric(QStyle::PM_ButtonMargin);
    const QString text = ElidedCaption(slot.caption, button.fontMetrics(), room).replace('&', "&&");
    if (button.text() != text) button.setText(text);
  }
  for (int k = 1; k <= kRows; ++k) {
    const Control& row = browser.Row(k);
    ClickableLabel& label = *rows_[static_cast<std::size_t>(k - 1)];
    MirrorPlace(label, row, scale_);
    // A record stored without a name still needs something to click.
    const std::string& caption = row.caption.empty() && browser.RowInUse(k) ? kNamelessRow : row.caption;
    const QString text = ElidedCaption(caption, label.fontMetrics(), label.contentsRect().width());
    if (label.text() != text) label.setText(text);
    MirrorForeColor(label, row.foreColor);
  }

  const ScrollBarControl& bar = browser.VScroll1;
  {
    const QSignalBlocker block(VScroll1_);
    VScroll1_->setRange(bar.min, bar.max);
    VScroll1_->setValue(bar.value);
    VScroll1_->setSingleStep(bar.smallChange);
    VScroll1_->setPageStep(0);
  }
  const QRect barPlace = scale_.Rect(bar.place);
  if (VScroll1_->geometry() != barPlace) VScroll1_->setGeometry(barPlace);
  VScroll1_->setEnabled(bar.enabled);
  if (VScroll1_->isVisibleTo(client_) != bar.visible) VScroll1_->setVisible(bar.visible);

  for (auto& [label, control] : labels_) MirrorLabel(*label, *control, scale_);

  DetailsPanel& details = model_.details;
  for (auto [box, control] : {std::pair{txtName_, &details.txtName},
                              {txtAddress_, &details.txtAddress},
                              {txtLstVisit_, &details.txtLstVisit},
                              {txtAdditionDate_, &details.txtAdditionDate}}) {
    MirrorText(*box, control->caption);
    box->setReadOnly(control->locked);
    MirrorPlace(*box, *control, scale_);
  }
  {
    const bool wasSyncing = syncing_;
    syncing_ = true;  // the text change below is not the user's
    MirrorText(*txtDescription_, details.txtDescription.caption);
    syncing_ = wasSyncing;
  }
  txtDescription_->setReadOnly(details.txtDescription.locked);
  MirrorPlace(*txtDescription_, details.txtDescription, scale_);
  const QString go = ToQt(details.btnGo.caption);
  if (btnGo_->text() != go) btnGo_->setText(go);
  MirrorPlace(*btnGo_, details.btnGo, scale_);

  for (const MenuItem& item : model_.menus.bar) SyncMenu(item);

  if (!model_.focusRequest.empty()) {
    const QString name = ToQt(std::exchange(model_.focusRequest, {}));
    int n = 0;
    for (int i = 1; i <= kSlots; ++i)
      if (cats_[static_cast<std::size_t>(i - 1)]->objectName() == name) n = i;
    if (n != 0 && cats_[static_cast<std::size_t>(n - 1)]->isVisible())
      cats_[static_cast<std::size_t>(n - 1)]->setFocus(Qt::OtherFocusReason);
  }

  if (started_ && !closing_ && !model_.unloaded && isVisible() != model_.Visible) setVisible(model_.Visible);
}

void MainWindow::SyncMenu(const MenuItem& item) {
  auto it = actions_.find(item.name);
  if (it != actions_.end()) {
    QAction* action = it->second;
    const QString caption = ToQt(item.caption);
    if (action->text() != caption) action->setText(caption);
    action->setEnabled(item.enabled);
    // The top level of a popup menu is hidden in the bar by design; its
    // items still show when it pops up.
    if (!popups_.count(item.name)) action->setVisible(item.visible);
  }
  for (const MenuItem& sub : item.items) {
    if (!sub.IsSeparator()) SyncMenu(sub);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (RowOfLabel(watched) != 0 && event->type() != QEvent::Wheel) return FilterRow(watched, event);
  if (watched == client_ &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
    return FilterGapDrop(event);
  if (event->type() != QEvent::Wheel || !VScroll1_) return FilterCategoryButton(watched, event);
  auto* wheel = static_cast<QWheelEvent*>(event);
  // Buttons, rows and the bar are the column; on the client area itself,
  // the part left of the scroll bar's right edge is.
  if (watched == client_ && wheel->position().x() > VScroll1_->geometry().right()) return false;
  if (!VScroll1_->isEnabled()) return true;
  // One step per notch, each its own change of Value, as the column takes
  // at most one step per change. Parts of a notch (touchpads) add up.
  wheelRest_ += wheel->angleDelta().y();
  for (; wheelRest_ >= 120; wheelRest_ -= 120) VScroll1_->triggerAction(QAbstractSlider::SliderSingleStepSub);
  for (; wheelRest_ <= -120; wheelRest_ += 120) VScroll1_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  wheel->accept();
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  closing_ = true;
  if (!model_.unloaded) model_.Form_Unload();
  event->accept();
  emit unloaded();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    model_.Active = isActiveWindow();
  } else if (event->type() == QEvent::WindowStateChange) {
    resizeEvent(nullptr);
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  if (event) QMainWindow::resizeEvent(event);
  // The window system reports the minimised state; the model decides
  // whether the size must be put back. The frame belongs to the window
  // manager, so putting it back means restoring the fixed client size.
  const QSize outer = frameGeometry().size();
  if (model_.Form_Resize(isMinimized(), scale_.TwipsX(outer.width()), scale_.TwipsY(outer.height()))) KeepFixedSize();
}

// ---------------------------------------------------------------------------
// Right-click menus and dropped links

int MainWindow::SlotOfButton(QObject* object) const {
  for (int n = 1; n <= kSlots; ++n)
    if (cats_[static_cast<std::size_t>(n - 1)] == object) return n;
  return 0;
}

void MainWindow::ServePopup(const QPoint& at) {
  const std::string name = std::exchange(model_.popupRequest, {});
  AfterEvent();  // the menu's items show the model's state
  if (name.empty()) return;
  QMenu* menu = PopupMenu(name);
  if (!menu) return;
  if (popupHook) {
    const QString chosen = popupHook(*menu);
    for (QAction* action : menu->actions())
      if (!chosen.isEmpty() && action->objectName() == chosen && action->isEnabled()) action->trigger();
    return;
  }
  menu->popup(at);
}

bool MainWindow::FilterCategoryButton(QObject* watched, QEvent* event) {
  const int n = SlotOfButton(watched);
  if (n == 0) return QMainWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::RightButton) break;
      model_.Cat_MouseDown(n, frmMain::kRightButton);
      ServePopup(press->globalPosition().toPoint());
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (const int k = DraggedRow(*drag->mimeData())) {
        // A row of the column: moved, or with Ctrl copied; never onto its own category.
        if (!model_.RowDropsOn(k, n)) {
          drag->ignore();
          return true;
        }
        drag->setDropAction(drag->modifiers().testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        drag->accept();
        return true;
      }
      // Files are taken too, to be told why they give no bookmark.
      if (!model_.browser.Slot(n).caption.empty() && CarriesDroppedItems(*drag->mimeData())) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (const int k = DraggedRow(*drop->mimeData())) {
        const bool copy = drop->modifiers().testFlag(Qt::ControlModifier);
        drop->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        drop->accept();
        // After the drag loop has ended: a refusal's message is modal.
        QTimer::singleShot(0, this, [this, k, n, copy] {
          model_.bookmark_DragDrop(k, n, copy);
          AfterEvent();
        });
        return true;
      }
      const DroppedItems items = DroppedItemsOf(*drop->mimeData());
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Answered at once, added afterwards: a refusal's message is modal,
      // and the browser waits for the answer.
      QTimer::singleShot(0, this, [this, n, items] {
        model_.Cat_OLEDragDrop(n, items);
        AfterEvent();
      });
      return true;
    }
    default: break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Rows dragged

namespace {
// Which window a row's drag comes from: this program's process, so a drag
// from another running copy is taken as the links it carries.
const QString kRowFormat = QStringLiteral("application/x-linkshelf-row");
}  // namespace

int MainWindow::RowOfLabel(QObject* object) const {
  for (int k = 1; k <= kRows; ++k)
    if (rows_[static_cast<std::size_t>(k - 1)] == object) return k;
  return 0;
}

int MainWindow::DraggedRow(const QMimeData& mime) const {
  if (!mime.hasFormat(kRowFormat)) return 0;
  const QList<QByteArray> parts = mime.data(kRowFormat).split(' ');
  if (parts.size() != 2 || parts[0].toLongLong() != QCoreApplication::applicationPid()) return 0;
  const int k = parts[1].toInt();
  return k >= 1 && k <= kRows ? k : 0;
}

QMimeData* MainWindow::RowDragData(int k) {
  const std::optional<Record> bookmark = model_.RowBookmark(k);
  if (!bookmark) return nullptr;
  auto* mime = new QMimeData;
  mime->setData(kRowFormat, QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(k));
  const QString address = ToQt(bookmark->address);
  const QString name = ToQt(bookmark->name);
  mime->setData("text/uri-list", (address + "\r\n").toUtf8());
  const QString mozUrl = address + '\n' + name;
  mime->setData("text/x-moz-url", QByteArray(reinterpret_cast<const char*>(mozUrl.utf16()), mozUrl.size() * 2));
  mime->setText(address);
  return mime;
}

bool MainWindow::FilterGapDrop(QEvent* event) {
  auto* drag = static_cast<QDropEvent*>(event);
  const int dragged = DraggedRow(*drag->mimeData());
  const QPoint at = drag->position().toPoint();
  // The row whose upper half or the gap above it the drop is in; past the
  // last row in use, after it.
  int before = 0;
  int last = 0;
  // Over a button (a drag its button would not take comes on to here), or
  // away from the rows, it is no place between rows.
  bool away = true;
  for (const QPushButton* button : cats_) {
    if (button->isVisible() && button->geometry().contains(at)) {
      drag->ignore();
      return true;
    }
  }
  for (int j = 1; j <= kRows; ++j) {
    const ClickableLabel* row = rows_[static_cast<std::size_t>(j - 1)];
    if (!row->isVisible() || !model_.browser.RowInUse(j)) continue;
    const QRect place = row->geometry();
    if (at.x() < place.left() || at.x() > place.right()) continue;
    last = j;
    if (before == 0 && at.y() < place.top() + place.height() / 2) before = j;
    const int gap = scale_.Y(kPitch) - place.height();
    if (at.y() >= place.top() - gap && at.y() <= place.bottom() + gap) away = false;
  }
  if (dragged == 0 || last == 0 || away) {
    drag->ignore();
    return true;
  }
  if (before == 0) before = last + 1;
  drag->setDropAction(Qt::MoveAction);
  drag->accept();
  if (event->type() == QEvent::Drop) {
    QTimer::singleShot(0, this, [this, dragged, before] {
      model_.bookmark_DropBetween(dragged, before);
      AfterEvent();
    });
  }
  return true;
}

bool MainWindow::FilterRow(QObject* watched, QEvent* event) {
  const int k = RowOfLabel(watched);
  auto* row = rows_[static_cast<std::size_t>(k - 1)];
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      pressedRow_ = press->button() == Qt::LeftButton ? k : 0;
      pressedAt_ = press->position().toPoint();
      break;  // the label still takes its click
    }
    case QEvent::MouseMove: {
      auto* move = static_cast<QMouseEvent*>(event);
      if (pressedRow_ != k || !move->buttons().testFlag(Qt::LeftButton)) break;
      if ((move->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) break;
      pressedRow_ = 0;
      QMimeData* mime = RowDragData(k);
      AfterEvent();
      if (!mime) return true;
      if (dragHook) {
        dragHook(mime);
        delete mime;
        return true;
      }
      auto* drag = new QDrag(row);
      drag->setMimeData(mime);
      drag->exec(Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, Qt::MoveAction);
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (DraggedRow(*drag->mimeData()) == 0) {
        drag->ignore();
        return true;
      }
      drag->setDropAction(Qt::MoveAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const int dragged = DraggedRow(*drop->mimeData());
      if (dragged == 0) break;
      drop->setDropAction(Qt::MoveAction);
      drop->accept();
      // The upper half of a row puts the bookmark before it, the lower half after it.
      const int before = drop->position().y() < row->height() / 2 ? k : k + 1;
      QTimer::singleShot(0, this, [this, dragged, before] {
        model_.bookmark_DropBetween(dragged, before);
        AfterEvent();
      });
      return true;
    }
    default: break;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace linkshelf
