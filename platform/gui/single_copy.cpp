#include "single_copy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace orvel {

SingleCopy::SingleCopy(const QString &name, QObject *parent) : QObject(parent) {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) {
        probe.write("raise");
        probe.waitForBytesWritten(1000);
        other_ = true;
        return;
    }
    // Nobody answers: a name left over from a copy that crashed is taken over.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        delete server_->nextPendingConnection();
        if (!window_) return;
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    });
}

void setLightGreyBackground(QWidget *widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

} // namespace orvel
