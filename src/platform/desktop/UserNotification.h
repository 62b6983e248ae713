#pragma once

// One system notification: what the program asks to show, and, once the user
// acted on it, how it was activated and the text typed into its reply field.

#include "Object.h"

#include <QString>
#include <QVariantMap>

namespace desktop {

class UserNotification : public foundation::Object {
public:
    enum class ActivationType {
        None,                // not activated (yet)
        ContentsClicked,     // the notification itself was clicked
        ActionButtonClicked, // the button titled actionButtonTitle()
        Replied,             // the reply button; response() holds the text where the server took it inline
    };

    // The sound name that asks for the desktop's usual notification sound.
    static const QString &defaultSoundName();

    // Notifications with the same non-empty identifier replace each other on screen.
    QString identifier() const { return identifier_; }
    void setIdentifier(const QString &v) { identifier_ = v; }
    QString title() const { return title_; }
    void setTitle(const QString &v) { title_ = v; }
    QString subtitle() const { return subtitle_; }
    void setSubtitle(const QString &v) { subtitle_ = v; }
    QString informativeText() const { return informativeText_; }
    void setInformativeText(const QString &v) { informativeText_ = v; }
    // Empty: silent. defaultSoundName(): the desktop's usual sound. Otherwise a
    // name from the freedesktop sound theme.
    QString soundName() const { return soundName_; }
    void setSoundName(const QString &v) { soundName_ = v; }
    bool hasReplyButton() const { return hasReplyButton_; }
    void setHasReplyButton(bool v) { hasReplyButton_ = v; }
    QString responsePlaceholder() const { return responsePlaceholder_; }
    void setResponsePlaceholder(const QString &v) { responsePlaceholder_ = v; }
    // Empty: no action button.
    QString actionButtonTitle() const { return actionButtonTitle_; }
    void setActionButtonTitle(const QString &v) { actionButtonTitle_ = v; }
    // Stays inside the program; never sent to the notification server.
    QVariantMap userInfo() const { return userInfo_; }
    void setUserInfo(const QVariantMap &v) { userInfo_ = v; }

    // Set by the centre when the notification is delivered and when it is activated.
    ActivationType activationType() const { return activationType_; }
    void setActivationType(ActivationType v) { activationType_ = v; }
    // The reply text; null when not replied or when the server offers no inline reply.
    QString response() const { return response_; }
    void setResponse(const QString &v) { response_ = v; }

    // Only the identifier: titles and texts hold what people wrote.
    QString description() const override;

private:
    QString identifier_;
    QString title_;
    QString subtitle_;
    QString informativeText_;
    QString soundName_;
    bool hasReplyButton_ = false;
    QString responsePlaceholder_;
    QString actionButtonTitle_;
    QVariantMap userInfo_;
    ActivationType activationType_ = ActivationType::None;
    QString response_;
};

} // namespace desktop
