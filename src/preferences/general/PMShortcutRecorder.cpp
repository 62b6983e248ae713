#include "PMShortcutRecorder.h"

#include "GlobalHotKeys.h"
#include "LocalizedStrings.h"
#include "UserDefaults.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QToolButton>

PMShortcutRecorder::PMShortcutRecorder(const QString &defaultsKey, QWidget *parent)
    : QWidget(parent), key_(defaultsKey) {
    setObjectName(defaultsKey);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editor_ = new QKeySequenceEdit(this);
    // Tab reaches a recorder without arming it: a click, Space or Return arms it.
    editor_->setFocusPolicy(Qt::StrongFocus);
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
    if (armed_) desktop::GlobalHotKeys::shared()->setSuspended(false);
}

void PMShortcutRecorder::setArmed(bool armed) {
    if (armed == armed_) return;
    armed_ = armed;
    // While armed no global hot key runs: the chord pressed is the recorder's.
    desktop::GlobalHotKeys::shared()->setSuspended(armed);
    // An armed recorder looks waiting: the selection colour behind the chord.
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base,
               armed ? palette().color(QPalette::Highlight).lighter(170) : palette().color(QPalette::Base));
    editor_->setPalette(p);
    editor_->setToolTip(armed ? foundation::localized("Type the shortcut; Escape leaves it as it was")
                              : QString());
}

bool PMShortcutRecorder::eventFilter(QObject *watched, QEvent *event) {
    if (watched == editor_ && event->type() == QEvent::FocusIn)
        setArmed(static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason);
    if (watched == editor_ && event->type() == QEvent::FocusOut) setArmed(false);
    if (watched == editor_ && event->type() == QEvent::MouseButtonPress) setArmed(true);
    if (watched == editor_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool plain = !(k->modifiers() & ~Qt::KeypadModifier);
        if (!armed_) {
            // Not taken (so not accepted): the window's shortcuts still run.
            if (event->type() == QEvent::ShortcutOverride) return true;
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
                return true;
            }
            if (plain &&
                (k->key() == Qt::Key_Space || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter))
                setArmed(true);
            return true; // a recorder not armed records nothing
        }
        // Tab alone is no chord a recorder keeps: it leaves, as from any field.
        if (event->type() == QEvent::KeyPress && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            setArmed(false);
            focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (plain && k->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress) {
                setArmed(false);
                reload(); // the stored chord stays
            }
            event->accept();
            return true;
        }
    }
    if (watched == editor_ && event->type() == QEvent::KeyRelease) {
        if (!armed_) return true;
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
