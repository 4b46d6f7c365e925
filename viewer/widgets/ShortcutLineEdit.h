// The field of the shortcut editor that captures one key combination while
// it is pressed: the modifiers held (Shift, Ctrl, Alt; Meta counts as Alt)
// show as a prefix such as "Ctrl+Alt+", and a key that can be bound
// completes the combination and announces it. Typed characters are never
// inserted.
#pragma once

#include <QKeySequence>
#include <QLineEdit>

class ShortcutLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ShortcutLineEdit(QWidget* parent = nullptr);

Q_SIGNALS:
    void NewShortcut(QKeySequence keySequence);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // "Shift+", then "Ctrl+", then "Alt+", as the flags are set.
    QString Prefix() const;
    // Tracks a modifier key; false for any other key.
    bool SetModifier(int key, bool held);

    bool shift = false;
    bool control = false;
    bool alt = false;
};
