#include "vzkmon/about_dlg.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

#include "vzk/ui/notifier.h"  // the button ids
#include "vzkmon/console_ids.h"
#include "vzkmon/version_info.h"

namespace {

using vzk::ui::ControlKind;

constexpr const char* kCaption = "About Zelko Varnosk";
constexpr const char* kProductText = "Monitoring of database servers and their hosts";  // 1020
constexpr const char* kCopyright = "Copyright (C) Kestravon";                            // 1027

vzk::ui::DialogDef AboutTable() {
  vzk::ui::DialogDef d;
  d.id = kAboutDialogId;
  d.caption = "About";
  d.cx = 330;
  d.cy = 150;
  d.controls = {
      {CTarnAboutDlg::kIdcProduct, ControlKind::kStatic, "", 10, 8, 250, 9},
      {CTarnAboutDlg::kIdcProductText, ControlKind::kStatic, kProductText, 10, 20, 250, 9},
      {CTarnAboutDlg::kIdcCopyright, ControlKind::kStatic, kCopyright, 10, 32, 250, 9},
      {-1, ControlKind::kStatic, "Versions:", 10, 48, 100, 9},
      {CTarnAboutDlg::kIdcVersions, ControlKind::kListBox, "", 10, 59, 310, 64, vzk::ui::kStyleVScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 270, 129, 50, 14},
  };
  return d;
}

// List lines drawn with a tab stop every tabStop pixels.
class TabStops : public QStyledItemDelegate {
 public:
  TabStops(qreal tabStop, QObject* parent) : QStyledItemDelegate(parent), tabStop_(tabStop) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    QStyle* style = opt.widget != nullptr ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QTextOption o(Qt::AlignLeft | Qt::AlignVCenter);
    o.setTabStopDistance(tabStop_);
    o.setWrapMode(QTextOption::NoWrap);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(QPalette::Normal, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                           : QPalette::Text));
    painter->drawText(QRectF(opt.rect.adjusted(kMargin, 0, -kMargin, 0)), text, o);
    painter->restore();
  }

 private:
  static constexpr int kMargin = 2;
  qreal tabStop_;
};

}  // namespace

CTarnAboutDlg::CTarnAboutDlg(QWidget* parent) : vzk::ui::Dialog(AboutTable(), parent) {}

bool CTarnAboutDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  SetItemText(kIdcProduct, product_);
  auto* list = ItemAs<QListWidget>(kIdcVersions);
  if (list != nullptr) {
    tabStop_ = MapDialogRect(0, 0, kTabStopUnits, 0).width();
    list->setItemDelegate(new TabStops(tabStop_, list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CTarnCVersionInfoArray versions;
    if (versions.Load(configFile_, vzkmon::kStrProduct, vzkmon::kStrVersion, vzkmon::kStrCompany,
                      vzkmon::kStrDescription) != 0) {
      for (int i = 0; i < versions.GetCount(); ++i) {
        const CTarnCVersionInfo* v = versions.GetAt(i);
        if (v == nullptr) continue;
        const std::string line = v->GetProduct() + " (" + v->GetVersion() + "), " + v->GetCompany() + " [" +
                                 v->GetDescription() + "]";
        list->addItem(QString::fromStdString(line));
      }
    }
  }
  setWindowTitle(QString::fromUtf8(kCaption));
  return true;
}

std::vector<std::string> CTarnAboutDlg::Lines() const {
  std::vector<std::string> out;
  if (auto* list = ItemAs<QListWidget>(kIdcVersions))
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}
