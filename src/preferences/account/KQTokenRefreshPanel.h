#pragma once

// The sheet for an account whose token the service rejected: its avatar, screen
// name and user ID, and the choice to sign it in again through the browser
// (only that user is accepted) or to remove it. Qt widgets over a toolkit
// window, shown by the application delegate on the main window and reused.

#include "Alert.h"
#include "PMOAuthResponder.h"
#include "PMTokenRefreshSheet.h"
#include "Window.h"

#include <QPointer>
#include <QUrl>

class QLabel;
class QPushButton;

namespace toolkit {
class Spinner;
}

class KQTokenRefreshPanel : public toolkit::Window, public PMTokenRefreshSheet, public PMOAuthResponder {
public:
    static constexpr double kWidth = 360;
    static constexpr double kHeight = 150;

    static std::shared_ptr<KQTokenRefreshPanel> create();
    QString className() const override { return QStringLiteral("KQTokenRefreshPanel"); }

    // PMTokenRefreshSheet
    void setAccount(const std::shared_ptr<PliroAccount> &account) override;
    std::shared_ptr<toolkit::Window> sheetWindow() override;
    std::shared_ptr<PliroAccount> account() const { return account_; }

    void refresh();
    void removeAccount();
    void viewHelp();
    // The developer site's page on token lifetime.
    static QUrl helpURL();

    // PMOAuthResponder
    bool shouldAddAccountWithAccessToken(const QString &token, uint64_t userID) override;
    void willVerifyAccessToken(const QString &token, uint64_t userID) override;
    void finishedVerifingAccessToken(const QString &token, uint64_t userID,
                                     const std::shared_ptr<PliroRequestError> &error) override;
    QWidget *windowForOAuthModalAlert() override;

    QLabel *username() const { return username_; }
    QLabel *userID() const { return userID_; }
    QLabel *avatar() const { return avatar_; }
    QPushButton *refreshButton() const { return refreshButton_; }
    QPushButton *removeButton() const { return removeButton_; }
    QPushButton *helpButton() const { return helpButton_; }
    std::shared_ptr<toolkit::Spinner> spinner() const { return spinner_; }
    // The "Wrong Account" alert while it shows, a sheet on the panel.
    std::shared_ptr<toolkit::Alert> shownAlert() const;

private:
    KQTokenRefreshPanel() = default;
    void build();
    void endWithCode(int code);

    QLabel *username_ = nullptr;
    QLabel *userID_ = nullptr;
    QLabel *avatar_ = nullptr;
    QPushButton *refreshButton_ = nullptr;
    QPushButton *removeButton_ = nullptr;
    QPushButton *helpButton_ = nullptr;
    std::shared_ptr<toolkit::Spinner> spinner_;
    std::shared_ptr<PliroAccount> account_;
    std::weak_ptr<toolkit::Alert> alert_;
};
