#pragma once

// Takes the place of the desktop's web-link handler and records what it is given.

#include <QObject>
#include <QStringList>
#include <QUrl>

class ProfileLinkRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};
