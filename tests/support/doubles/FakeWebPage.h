#pragma once

// A page that loads nothing: it records loads, stops and blanks, keeps each
// evaluation waiting until the test answers it, and lets a test try a
// navigation against the page's decider.

#include "WebPage.h"

#include <QStringList>

#include <vector>

namespace webpage {

class FakeWebPage : public WebPage {
public:
    explicit FakeWebPage(QString userAgent = {}) : userAgent_(std::move(userAgent)) {}

    void load(const QString &url) override { loads_ << url; }
    void stop() override { ++stops_; }
    void blank() override { loads_ << QStringLiteral("about:blank"); }
    void evaluate(const QString &script, Answer answer) override;

    // What the page's decider says of a navigation.
    bool tryNavigation(const QString &url, bool mainFrame) const { return decideNavigation(url, mainFrame); }
    // Answers the oldest waiting evaluation; false when none waits.
    bool answer(const QString &result);
    // With an automatic answer every evaluation is answered on the spot.
    void setAutomaticAnswer(std::function<QString()> a) { automatic_ = std::move(a); }

    const QString &userAgent() const { return userAgent_; }
    const QStringList &loads() const { return loads_; }
    int stops() const { return stops_; }
    int evaluations() const { return evaluations_; }
    size_t waitingEvaluations() const { return waiting_.size(); }
    const QString &lastScript() const { return lastScript_; }

private:
    QString userAgent_;
    QStringList loads_;
    int stops_ = 0;
    int evaluations_ = 0;
    QString lastScript_;
    std::vector<Answer> waiting_;
    std::function<QString()> automatic_;
};

} // namespace webpage
