#pragma once
// Takes the addresses the desktop would open, as a URL handler of this process.
#include <QObject>
#include <QUrl>
#include <vector>

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};
