#pragma once

// The window shown at the first start: its default button starts a browser
// sign-in; a successful one closes it and shows the main window, and closing
// it while there is no account quits the program. Main thread only.

#include "Object.h"
#include "PMOAuthResponder.h"

#include <QPointer>

#include <memory>

class QDialog;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QLabel;

class PliroForMacAppDelegate;

class KQLoginWindow : public foundation::Object, public PMOAuthResponder {
public:
    // Loads the window from its interface file.
    static std::shared_ptr<KQLoginWindow> create(PliroForMacAppDelegate &delegate);
    ~KQLoginWindow() override;

    QString className() const override { return QStringLiteral("KQLoginWindow"); }

    QDialog *window() const { return window_; }
    QPushButton *signInButton() const { return signInButton_; }
    QProgressBar *spinner() const { return spinner_; }
    QLabel *signUpLink() const { return signUpLink_; }
    // Shown only when saved accounts existed but none could be read.
    QLabel *lostAccountsLabel() const { return lostAccountsLabel_; }
    // Shown only when no browser took the sign-in page: one sentence, and the page's
    // address to copy into a browser by hand.
    QLabel *browserFailedLabel() const { return browserFailedLabel_; }
    // Null until the first page no browser took.
    QPlainTextEdit *signInAddressView() const { return signInAddressView_; }
    static QString browserFailedText();

    void showWindow();
    void close();
    // The sign-in button.
    void signIn();
    // The sign-up link: the service's sign-up page in the browser.
    void didSignUp();
    // The window closes: without an account the program ends.
    void windowWillClose();

    // PMOAuthResponder
    bool shouldAddAccountWithAccessToken(const QString &token, uint64_t userID) override;
    void willVerifyAccessToken(const QString &token, uint64_t userID) override;
    void finishedVerifingAccessToken(const QString &token, uint64_t userID,
                                     const std::shared_ptr<PliroRequestError> &error) override;
    QWidget *windowForOAuthModalAlert() override;
    void signInPageCouldNotBeOpened(const QUrl &page) override;

private:
    explicit KQLoginWindow(PliroForMacAppDelegate &delegate) : delegate_(delegate) {}
    void setBusy(bool busy);
    void showSignInAddress(const QString &address);
    QPlainTextEdit *makeSignInAddressView();

    PliroForMacAppDelegate &delegate_;
    QPointer<QDialog> window_;
    QPushButton *signInButton_ = nullptr;
    QProgressBar *spinner_ = nullptr;
    QLabel *signUpLink_ = nullptr;
    QLabel *lostAccountsLabel_ = nullptr;
    QLabel *browserFailedLabel_ = nullptr;
    QPlainTextEdit *signInAddressView_ = nullptr;
};
