#pragma once

// Stands in for the desktop's URL handlers (QDesktopServices::setUrlHandler):
// records every link handed over, fully encoded, instead of opening it.

#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};
