#pragma once

// A shortcut recorder bound to a user-defaults key: it shows the stored key
// combination and stores what the user presses as one chord in QKeySequence
// portable text (what the global hot keys read), or removes the key when
// cleared. A stored text that does not parse shows as empty. Only chords the
// desktop may safely give up are taken (Ctrl, Alt or Super, or a function key);
// any other key leaves the stored chord as it was. Tab reaches a recorder without
// arming it; a click, Space or Return arms it and Escape disarms it, keeping the
// stored chord. While armed every chord is its own (Ctrl+Q included) and no global
// hot key runs; it looks armed (the selection colour behind the chord).

#include <QString>
#include <QWidget>

#include <functional>

class QKeySequence;
class QKeySequenceEdit;
class QToolButton;

class PMShortcutRecorder : public QWidget {
public:
    PMShortcutRecorder(const QString &defaultsKey, QWidget *parent = nullptr);
    ~PMShortcutRecorder() override;

    QString defaultsKey() const { return key_; }
    QKeySequenceEdit *editor() const { return editor_; }
    QToolButton *clearButton() const { return clear_; }
    // Rereads the stored value.
    void reload();
    // Stores the last chord of `sequence` (empty removes the key) and tells the change handler.
    void record(const QKeySequence &sequence);
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }
    bool isArmed() const { return armed_; }

protected:
    // The editor reports a sequence only once it stops waiting for more chords;
    // a recorder takes each chord as its key comes back up.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString key_;
    QKeySequenceEdit *editor_ = nullptr;
    QToolButton *clear_ = nullptr;
    std::function<void()> changed_;
    bool armed_ = false;
    void setArmed(bool armed);
};
