// Checks that a widget looks finished: every visible label and button gets
// the room its text needs. With ZAR_SNAPSHOT_DIR set, tests also save what
// they laid out as PNGs there, to look at by eye.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

namespace WidgetLook {

inline QStringList Clipped(QWidget* root)
{
    QStringList clipped;
    auto report = [&](QWidget* w, QSize need) {
        if (w->width() < need.width() || w->height() < need.height())
            clipped << QStringLiteral("%1 \"%2\": %3x%4, needs %5x%6")
                           .arg(w->objectName(), w->property("text").toString().left(40))
                           .arg(w->width())
                           .arg(w->height())
                           .arg(need.width())
                           .arg(need.height());
    };
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        if (label->wordWrap())
            report(label, QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width())));
        else
            report(label, label->sizeHint());
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            report(button, button->minimumSizeHint());
    }
    return clipped;
}

inline void Snapshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZAR_SNAPSHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace WidgetLook
