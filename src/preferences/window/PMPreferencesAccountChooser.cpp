#include "PMPreferencesAccountChooser.h"

#include "LocalizedStrings.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "TextUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>

QImage PMPreferencesAccountChooser::smallAvatar(const QImage &avatar) {
    if (avatar.isNull()) return QImage();
    QImage small(15, 15, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    QPainter p(&small);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRectF(0, 0, 15, 15), avatar);
    return small;
}

std::shared_ptr<PliroAccount>
PMPreferencesAccountChooser::rebuild(QComboBox &chooser, const std::shared_ptr<PliroAccount> &chosen) {
    const QSignalBlocker quiet(chooser);
    chooser.clear();
    chooser.setIconSize(QSize(15, 15));
    const auto &accounts = Pliro::sharedPliro()->accounts();
    for (const auto &account : accounts) {
        const QString name =
            account->user() ? foundation::boundedLine(account->user()->screenName()) : QString();
        const QImage avatar = smallAvatar(account->profileImage());
        if (avatar.isNull())
            chooser.addItem(name);
        else
            chooser.addItem(QIcon(QPixmap::fromImage(avatar)), name);
    }
    if (accounts.empty()) return nullptr;
    const auto it = std::find(accounts.begin(), accounts.end(), chosen);
    const int index = it == accounts.end() ? 0 : int(it - accounts.begin());
    chooser.setCurrentIndex(index);
    return accounts[size_t(index)];
}

std::shared_ptr<PliroAccount> PMPreferencesAccountChooser::accountAtIndex(int index) {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    return index >= 0 && size_t(index) < accounts.size() ? accounts[size_t(index)] : nullptr;
}

QHBoxLayout *PMPreferencesAccountChooser::makeRow(QComboBox *&chooser) {
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(foundation::localized("Account:")));
    chooser = new QComboBox;
    chooser->setObjectName(QStringLiteral("accountChooser"));
    chooser->setMinimumWidth(160);
    row->addWidget(chooser);
    row->addStretch(1);
    return row;
}
