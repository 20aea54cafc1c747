// The gadget's job on the network as a Qt developer would write it: one
// QNetworkAccessManager on the window's thread that fetches the address every
// 3 s (Qt Network runs the transfers on a thread of its own).
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "job.h"

namespace {

class Fetcher final : public Job {
 public:
  Fetcher(const char* url, std::function<void(std::size_t)> fetched)
      : request_(QUrl(QString::fromUtf8(url))), fetched_(std::move(fetched)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
    request_.setTransferTimeout(15000);
    QObject::connect(&timer_, &QTimer::timeout, &manager_, [this] { fetch(); });
    timer_.start(3000);
    fetch();
  }

 private:
  void fetch() {
    QNetworkReply* reply = manager_.get(request_);
    QObject::connect(reply, &QNetworkReply::finished, &manager_, [this, reply] {
      if (reply->error() == QNetworkReply::NoError) {
        fetched_(static_cast<std::size_t>(reply->readAll().size()));
      }
      reply->deleteLater();
    });
  }

  QNetworkAccessManager manager_;
  QNetworkRequest request_;
  QTimer timer_;
  const std::function<void(std::size_t)> fetched_;
};

}  // namespace

std::unique_ptr<Job> startJob(const char* url, std::function<void(std::size_t)> fetched) {
  return std::make_unique<Fetcher>(url, std::move(fetched));
}
