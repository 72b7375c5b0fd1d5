// Helpers of the small stand-alone programs (the installer and the device information program):
// one running copy per name, and the light-grey background of their windows and dialogs.
#pragma once

#include <QObject>
#include <QString>

#include "orvel_export.h"

class QLocalServer;
class QWidget;

namespace orvel {

// One copy per name: the first start listens under the name; a later start asks it to bring its
// window forward and ends.
class ORVEL_EXPORT SingleCopy : public QObject {
    Q_OBJECT
public:
    explicit SingleCopy(const QString &name, QObject *parent = nullptr);
    // True when another copy runs; it has been asked to come forward.
    bool otherCopyRuns() const { return other_; }
    // The window the first copy brings forward when a later start asks.
    void setWindow(QWidget *window) { window_ = window; }

private:
    QLocalServer *server_ = nullptr;
    QWidget *window_ = nullptr;
    bool other_ = false;
};

// The light-grey (192, 192, 192) background of the programs' windows, dialogs and static texts.
ORVEL_EXPORT void setLightGreyBackground(QWidget *widget);

} // namespace orvel
