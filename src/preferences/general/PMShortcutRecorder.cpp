#include "PMShortcutRecorder.h"

#include "LocalizedStrings.h"
#include "UserDefaults.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QSignalBlocker>
#include <QToolButton>

PMShortcutRecorder::PMShortcutRecorder(const QString &defaultsKey, QWidget *parent)
    : QWidget(parent), key_(defaultsKey) {
    setObjectName(defaultsKey);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editor_ = new QKeySequenceEdit(this);
    clear_ = new QToolButton(this);
    clear_->setText(QStringLiteral("\u00D7"));
    clear_->setToolTip(foundation::localized("Clear Shortcut"));
    layout->addWidget(editor_, 1);
    layout->addWidget(clear_);
    QObject::connect(editor_, &QKeySequenceEdit::editingFinished, this,
                     [this] { record(editor_->keySequence()); });
    QObject::connect(clear_, &QToolButton::clicked, this, [this] { record(QKeySequence()); });
    reload();
}

void PMShortcutRecorder::reload() {
    const QSignalBlocker quiet(editor_);
    const QKeySequence stored = QKeySequence::fromString(
        foundation::UserDefaults::standard().stringForKey(key_), QKeySequence::PortableText);
    // Text that does not name a key parses as an unknown key: show nothing.
    const bool valid = !stored.isEmpty() && stored[0].key() != Qt::Key_unknown && stored[0].key() != 0;
    editor_->setKeySequence(valid ? QKeySequence(stored[0]) : QKeySequence());
}

void PMShortcutRecorder::record(const QKeySequence &sequence) {
    auto &defaults = foundation::UserDefaults::standard();
    const QKeySequence chord = sequence.isEmpty() ? QKeySequence() : QKeySequence(sequence[0]);
    {
        const QSignalBlocker quiet(editor_);
        editor_->setKeySequence(chord);
    }
    if (chord.isEmpty())
        defaults.setString(QString(), key_);
    else
        defaults.setString(chord.toString(QKeySequence::PortableText), key_);
    if (changed_) changed_();
}
