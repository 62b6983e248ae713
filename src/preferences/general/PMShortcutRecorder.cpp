#include "PMShortcutRecorder.h"

#include "GlobalHotKeys.h"
#include "LocalizedStrings.h"
#include "UserDefaults.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    // Only a click arms a recorder: a window opening or a Tab never lands in one.
    editor_->setFocusPolicy(Qt::ClickFocus);
    clear_ = new QToolButton(this);
    clear_->setText(QStringLiteral("\u00D7"));
    clear_->setToolTip(foundation::localized("Clear Shortcut"));
    layout->addWidget(editor_, 1);
    layout->addWidget(clear_);
    // Each chord is taken as its key comes back up; a further chord replaces the one before.
    editor_->installEventFilter(this);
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
    editor_->clear();
    editor_->setKeySequence(valid ? QKeySequence(stored[0]) : QKeySequence());
}

PMShortcutRecorder::~PMShortcutRecorder() {
    // Gone while armed: the hot keys hear no focus leave it.
    if (editor_->hasFocus()) desktop::GlobalHotKeys::shared()->setSuspended(false);
}

bool PMShortcutRecorder::eventFilter(QObject *watched, QEvent *event) {
    // While armed no global hot key runs: the chord pressed is the recorder's.
    if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        desktop::GlobalHotKeys::shared()->setSuspended(event->type() == QEvent::FocusIn);
    if (watched == editor_ && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool modifier = key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
                              key == Qt::Key_Meta || key == Qt::Key_AltGr;
        if (!modifier && !editor_->keySequence().isEmpty()) record(editor_->keySequence());
    }
    return QWidget::eventFilter(watched, event);
}

void PMShortcutRecorder::record(const QKeySequence &sequence) {
    auto &defaults = foundation::UserDefaults::standard();
    const QKeySequence chord =
        sequence.isEmpty() ? QKeySequence() : QKeySequence(sequence[sequence.count() - 1]);
    // A global shortcut without Ctrl, Alt or Super would take that key from every
    // program on the desktop: the stored chord stays.
    if (!chord.isEmpty() && !desktop::GlobalHotKeys::isAllowedChord(chord[0])) {
        reload();
        return;
    }
    {
        // Set afresh even when unchanged: the editor stops showing that it waits for a
        // further chord, and the next one replaces this one.
        const QSignalBlocker quiet(editor_);
        editor_->clear();
        editor_->setKeySequence(chord);
    }
    const QString text = chord.toString(QKeySequence::PortableText);
    if (defaults.contains(key_) == !chord.isEmpty() && defaults.stringForKey(key_) == text)
        return; // unchanged
    defaults.setString(chord.isEmpty() ? QString() : text, key_);
    if (changed_) changed_();
}
