#include "ShortcutLineEdit.h"

#include "viewer/model/KeyMap.h"

#include <QKeyEvent>

ShortcutLineEdit::ShortcutLineEdit(QWidget* parent) : QLineEdit(parent) {}

QString ShortcutLineEdit::Prefix() const
{
    QString prefix;
    if (shift)
        prefix += QStringLiteral("Shift+");
    if (control)
        prefix += QStringLiteral("Ctrl+");
    if (alt)
        prefix += QStringLiteral("Alt+");
    return prefix;
}

bool ShortcutLineEdit::SetModifier(int key, bool held)
{
    switch (key) {
    case Qt::Key_Shift:
        shift = held;
        return true;
    case Qt::Key_Control:
        control = held;
        return true;
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        alt = held;
        return true;
    default:
        return false;
    }
}

void ShortcutLineEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool modifier = SetModifier(key, true);
    if (ShortcutSet::IsBindableKey(key)) {
        const QKeySequence sequence = QKeySequence::fromString(
            Prefix() + QKeySequence(key).toString(QKeySequence::PortableText), QKeySequence::NativeText);
        setText(sequence.toString(QKeySequence::PortableText));
        Q_EMIT NewShortcut(sequence);
        return;
    }
    setText(Prefix());
    // Escape and Return still close the dialog or press its default button,
    // as in any other field; they are never bound.
    if (!modifier)
        event->ignore();
}

void ShortcutLineEdit::keyReleaseEvent(QKeyEvent* event)
{
    SetModifier(event->key(), false);
    if (event->text().isEmpty())
        setText(Prefix());
    else
        setText(QKeySequence::fromString(Prefix() + QKeySequence(event->key()).toString(QKeySequence::PortableText),
                                         QKeySequence::NativeText)
                    .toString(QKeySequence::PortableText));
}
