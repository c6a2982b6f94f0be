/*
 * Builds the game's controls on Qt widgets and forwards their events to optional std::function
 * members, calling each only when it is set. The free helpers set fonts and colours through the
 * palette. Canvas draws its backdrop and then its Paint callback, and Canvas and TextField pass
 * keys through keyText to KeyDown first. Label keeps the text as given but shows it with line
 * breaks made uniform. Slider keeps its handle at or below a limit, SegmentedControl numbers its
 * segments in the order they are added, and ListBox is a flat, single-selection list. MsgBox calls
 * a hook installed by tests instead of showing a box, when one is set.
 */
#include "framework/Controls.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>

#include "framework/Media.h"
#include "framework/Window.h"
#include "framework/testseams.h"

namespace fw {

void setFont(QWidget* w, const QString& family, double points, bool bold, bool italic) {
  QFont f(family);
  f.setPixelSize(fw::textPixels(points));
  f.setBold(bold);
  f.setItalic(italic);
  w->setFont(f);
}

void setTextColor(QWidget* w, Color c) {
  QPalette pal = w->palette();
  // Three roles are set so the colour reaches plain text, editable text and button captions alike.
  pal.setColor(QPalette::WindowText, toQColor(c));
  pal.setColor(QPalette::Text, toQColor(c));
  pal.setColor(QPalette::ButtonText, toQColor(c));
  w->setPalette(pal);
}

void setBackgroundColor(QWidget* w, Color c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, toQColor(c));
  w->setPalette(pal);
  // Without auto-fill the widget does not paint the Window role itself, so the colour would not
  // show.
  w->setAutoFillBackground(true);
}

Canvas::Canvas(QWidget* parent) : RectControl<QWidget>(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Transparent: the window's background shows wherever a paint draws
  // nothing. Qt's backing store keeps the repaint free of flicker.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Canvas::paintInto(QPainter& p) {
  // The backdrop is drawn first, at the widget's origin, so anything Paint draws lands on top of
  // it.
  if (Backdrop) p.drawImage(QPointF(0, 0), Backdrop->image());
  if (Paint) {
    Graphics g(p);
    Paint(g);
  }
}

void Canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintInto(p);
}

QString keyText(const QKeyEvent* e) {
  // Return and keypad Enter both arrive as "\r", so a handler tests one string for either key.
  const bool ret = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  return ret ? QStringLiteral("\r") : e->text();
}

void Canvas::keyPressEvent(QKeyEvent* e) {
  // A handler that returns true consumes the key; otherwise the widget's normal key handling runs.
  if (KeyDown && KeyDown(keyText(e))) return;
  QWidget::keyPressEvent(e);
}

Label::Label(QWidget* parent) : RectControl<QLabel>(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
  setAutoFillBackground(false);
}

void Label::setText(const QString& t) {
  text_ = t;
  QString shown = t;
  // "\r\n" must be replaced before a lone "\r": "a\r\nb" becomes "a\nb", whereas the reverse order
  // would give "a\n\nb", two breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QLabel::setText(shown);
}

void Label::setTextColor(Color c) {
  color_ = c;
  fw::setTextColor(this, c);
}

void Label::setTextSize(double points) {
  size_ = points;
  QFont f = font();
  f.setPixelSize(fw::textPixels(points));
  setFont(f);
}

void Label::setFontStyle(const QString& family, double points, bool bold, bool italic) {
  size_ = points;
  fw::setFont(this, family, points, bold, italic);
}

TextField::TextField(QWidget* parent) : RectControl<QLineEdit>(parent) {}

void TextField::keyPressEvent(QKeyEvent* e) {
  if (KeyDown && KeyDown(keyText(e))) return;
  QLineEdit::keyPressEvent(e);
}

PushButton::PushButton(QWidget* parent) : RectControl<QPushButton>(parent) {
  // Stops the button from becoming the default, pressed by Return, merely because it has focus in
  // a dialog.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (Action) Action();
  });
}

Slider::Slider(QWidget* parent) : RectControl<QSlider>(Qt::Horizontal, parent) {
  // With tracking on, valueChanged, and so ValueChanged, fires during a drag and not only when the
  // handle is let go.
  setTracking(true);
  connect(this, &QSlider::valueChanged, this, [this](int) {
    if (ValueChanged) ValueChanged();
  });
  // A drag, a click, a key or the wheel moves the handle no further than the limit.
  const auto hold = [this] {
    // With a limit of 50, a drag to 70 puts the position back to 50. Since the position is an int
    // above limit_, the cast cannot overflow.
    if (sliderPosition() > limit_) setSliderPosition(int(limit_));
  };
  // actionTriggered comes after the position has moved but before the value is set, so hold can
  // pull it back before the value changes.
  connect(this, &QAbstractSlider::actionTriggered, this, hold);
  connect(this, &QAbstractSlider::sliderMoved, this, hold);
}

SegmentedControl::SegmentedControl(QWidget* parent)
    : RectControl<QWidget>(parent), group_(new QButtonGroup(this)) {
  // Checking one segment unchecks the one checked before.
  group_->setExclusive(true);
  // The chosen segment must be plain to see at a glance.
  setStyleSheet(QStringLiteral(
      "QPushButton { background: #e0e0e0; color: black; border: 1px solid #808080; padding: 2px; }"
      "QPushButton:checked { background: #ff8000; color: black; font-weight: bold; }"));
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (Action) Action(id);
  });
}

void SegmentedControl::addItem(const QString& title, int width, bool selected) {
  auto* b = new QPushButton(title, this);
  b->setCheckable(true);
  b->setChecked(selected);
  b->setFixedWidth(width);
  b->setFocusPolicy(Qt::TabFocus);
  // The id is the segment's index in order of addition (the first is 0), and it is the number
  // Action receives.
  group_->addButton(b, int(buttons_.size()));
  buttons_.push_back(b);
}

void SegmentedControl::SizeToFit() {
  int x = 0;
  // A control not sized yet has no height, so its segments take 24 pixels.
  const int h = height() > 0 ? height() : 24;
  for (QPushButton* b : buttons_) {
    // Segments of widths 60 and 80 go at x 0 and 60, and the control becomes 140 wide.
    b->setGeometry(x, 0, b->width(), h);
    x += b->width();
  }
  resize(x, h);
}

namespace {
// Draws cells without the current cell's focus box: a list shows a row as
// chosen only when it is selected.
class NoCurrentCellBox : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Clearing the focus flag removes the dotted box around the current cell.
    option->state &= ~QStyle::State_HasFocus;
  }
};
}  // namespace

ListBox::ListBox(QWidget* parent) : RectControl<QTreeWidget>(parent) {
  setRootIsDecorated(false);
  setSortingEnabled(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new NoCurrentCellBox(this));
}

void ListBox::setColumns(const QStringList& headings, const std::vector<int>& widths) {
  setColumnCount(int(headings.size()));
  setHeaderLabels(headings);
  // Columns beyond the widths given keep their default width.
  for (size_t i = 0; i < widths.size(); ++i) setColumnWidth(int(i), widths[i]);
}

void ListBox::AddRow(const QStringList& cells) {
  // The list owns the item.
  new QTreeWidgetItem(this, cells);  // a parented item is added at the end
}

QString ListBox::Cell(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  // A row out of range has no item and reads as an empty string; setCell ignores such a row.
  return item ? item->text(column) : QString();
}

void ListBox::setCell(int row, int column, const QString& text) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

namespace {
std::function<void(const QString&)> g_msgHook;
}

void testing::setMsgBoxHook(std::function<void(const QString&)> hook) { g_msgHook = std::move(hook); }

}  // namespace fw

void MsgBox(const QString& text) {
  // A window closed while the box is up outlives the handler that showed it.
  fw::Window::NestedLoop nested;
  if (fw::g_msgHook) {
    fw::g_msgHook(text);
    return;
  }
  QMessageBox box;
  box.setWindowTitle(QCoreApplication::applicationName());
  // The box blocks every window of the application, and exec runs its own event loop until it is
  // dismissed.
  box.setWindowModality(Qt::ApplicationModal);
  box.setText(text);
  box.exec();
}
