// Gives a widget or layout built in code the object name by which tests
// and style sheets find it, as a form would.
#pragma once

#include <QLabel>
#include <QLatin1String>
#include <QPushButton>

namespace AdminNamed {

template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// A button that Enter does not press unless it is the default one.
inline QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = Named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    return button;
}

// A page's title row: the text in bold, as rich text.
inline QLabel* BoldTitle(QWidget* parent, const char* name, const QString& text)
{
    auto* label = Named(new QLabel(parent), name);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">%1</span></p></body></html>")
                       .arg(text.toHtmlEscaped()));
    return label;
}

}  // namespace AdminNamed
