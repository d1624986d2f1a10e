/*
 * Mirrors a TreeModel in a QTreeWidget, one widget item per model index in model order, and
 * carries the user's ticks, folds and selection back into the model. Each widget item stores its
 * model index, parent index and image number under three consecutive user roles. Sync compares
 * these with the model and rebuilds every item only when they differ; otherwise it refreshes text,
 * tick and expansion in place. Sync blocks the view's and the selection model's signals, so its
 * own updates never come back as user edits. OnItemChanged hands a real tick to the handler and
 * re-syncs, and OnCurrentChanged writes the selection into the model.
 */
#include "shell/tree_view_binding.h"

#include <QApplication>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "shell/images.h"
#include "shell/qt_text.h"

namespace plexaro {
namespace {
// From this role on, each item stores its model index, then (+1) its parent index, then (+2) its
// image number.
constexpr int kIndexRole = Qt::UserRole;

// Draws the partly checked state as a ticked box veiled in the view's background, so
// the tick looks dimmed while the text and the image keep their colours.
class DimmedTickDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // Only dimmed items get the veil; initStyleOption has already made their box draw ticked.
    if (index.data(Qt::CheckStateRole).toInt() != Qt::PartiallyChecked) return;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    QColor veil = option.palette.color(QPalette::Base);
    // An alpha of 150 out of 255 covers the tick with the background colour, so roughly two fifths
    // of it still shows.
    veil.setAlpha(150);
    painter->fillRect(box, veil);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(Qt::CheckStateRole).toInt() == Qt::PartiallyChecked) {
      // Reporting the partial state as checked makes the base paint draw a full tick, which paint
      // then veils.
      option->checkState = Qt::Checked;
    }
  }
};
}  // namespace

TreeViewBinding::TreeViewBinding(QTreeWidget* view, TreeModel& tree, Handlers handlers)
    : view_(view), tree_(tree), handlers_(std::move(handlers)) {
  view_->setHeaderHidden(true);
  view_->setColumnCount(1);
  view_->setItemDelegate(new DimmedTickDelegate(view_));
  QObject::connect(view_, &QTreeWidget::itemChanged, view_,
                   [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
  // The model remembers what the user folds, so a later sync keeps it.
  for (auto [signal, expanded] : {std::pair{&QTreeWidget::itemExpanded, true},
                                  std::pair{&QTreeWidget::itemCollapsed, false}}) {
    // An init-capture: clang 14 cannot capture a structured binding by name.
    QObject::connect(view_, signal, view_, [this, expanded = expanded](QTreeWidgetItem* item) {
      int index = item->data(0, kIndexRole).toInt();
      // Indexes the model no longer holds are ignored.
      if (tree_.IsValid(index)) tree_.MutableItem(index).expanded = expanded;
    });
  }
  QObject::connect(view_, &QTreeWidget::currentItemChanged, view_,
                   [this](QTreeWidgetItem* item) { OnCurrentChanged(item); });
}

Qt::CheckState TreeViewBinding::ViewState(int checkState) {
  switch (checkState) {
    case kChecked:
      return Qt::Checked;
    case kCheckedDimmed:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

QTreeWidgetItem* TreeViewBinding::ItemAt(int index) const {
  return (index >= 0 && size_t(index) < items_.size()) ? items_[size_t(index)] : nullptr;
}

bool TreeViewBinding::SameStructure() const {
  // A different count forces a rebuild; otherwise each item's stored index, parent and image must
  // all equal the model's.
  if (int(items_.size()) != tree_.Count()) return false;
  for (int i = 0; i < tree_.Count(); ++i) {
    const TreeItem& item = tree_.Item(i);
    QTreeWidgetItem* shown = items_[size_t(i)];
    if (shown->data(0, kIndexRole).toInt() != i ||
        tree_.Parent(i) != shown->data(0, kIndexRole + 1).toInt() ||
        shown->data(0, kIndexRole + 2).toInt() != item.image) {
      return false;
    }
  }
  return true;
}

void TreeViewBinding::Sync() {
  // Without the blockers, setCheckState, setExpanded and setCurrentItem would reach OnItemChanged,
  // the fold handlers and OnCurrentChanged, and write back into the model in the middle of the
  // sync.
  QSignalBlocker blockView(view_);
  QSignalBlocker blockSelection(view_->selectionModel());
  if (!SameStructure()) Rebuild();
  for (int i = 0; i < tree_.Count(); ++i) UpdateItem(i);
  QTreeWidgetItem* selected = ItemAt(tree_.Selected());
  view_->setCurrentItem(selected);
  // A selected index of -1, or one out of range, gives a null item, and the view then clears its
  // selection.
  if (!selected) view_->clearSelection();
  if (selected) view_->scrollToItem(selected);
}

void TreeViewBinding::Rebuild() {
  view_->clear();
  items_.clear();
  for (int i = 0; i < tree_.Count(); ++i) {
    int parent = tree_.Parent(i);
    // Each parent index must be lower than its child's, because items_ holds only the items
    // already made at this point.
    QTreeWidgetItem* item =
        parent >= 0 ? new QTreeWidgetItem(items_[size_t(parent)]) : new QTreeWidgetItem(view_);
    item->setData(0, kIndexRole, i);
    item->setData(0, kIndexRole + 1, parent);
    item->setData(0, kIndexRole + 2, tree_.Item(i).image);
    item->setIcon(0, ShellImage(tree_.Item(i).image));
    items_.push_back(item);
  }
}

void TreeViewBinding::UpdateItem(int index) {
  const TreeItem& model = tree_.Item(index);
  QTreeWidgetItem* item = items_[size_t(index)];
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only configurations can be ticked by the user; the dimmed tick stays.
  if (model.checkState != kCheckedDimmed) flags |= Qt::ItemIsUserCheckable;
  item->setFlags(flags);
  item->setText(0, ToQString(model.text));
  item->setCheckState(0, ViewState(model.checkState));
  item->setExpanded(model.expanded);
}

void TreeViewBinding::OnItemChanged(QTreeWidgetItem* item) {
  int index = item->data(0, kIndexRole).toInt();
  if (!tree_.IsValid(index)) return;
  // A partial state reported by the view maps back to the dimmed code.
  int shown = item->checkState(0) == Qt::Checked     ? kChecked
              : item->checkState(0) == Qt::Unchecked ? kUnchecked
                                                     : kCheckedDimmed;
  // itemChanged fires for any data change of the item, so only a state that differs from the model
  // counts.
  if (shown == tree_.Item(index).checkState) return;  // not a tick
  if (handlers_.checkChanged) handlers_.checkChanged(index, shown);
  // Redraws the model as the handler left it, which may differ from the tick the user made.
  Sync();
}

void TreeViewBinding::OnCurrentChanged(QTreeWidgetItem* item) {
  // A null current item selects index -1.
  tree_.Select(item ? item->data(0, kIndexRole).toInt() : -1);
  if (handlers_.selectionChanged) handlers_.selectionChanged();
}

}  // namespace plexaro
