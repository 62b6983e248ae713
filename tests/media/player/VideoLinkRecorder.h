#pragma once

// Stands in for the browser: records the links handed to the desktop.

#include <QObject>
#include <QStringList>
#include <QUrl>

class VideoLinkRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};
