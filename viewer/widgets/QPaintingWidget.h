// A widget that paints one kind of the wave panel's views; the kind tells
// the panel and the label views which view they deal with.
#pragma once

#include <QWidget>

class QPaintingWidget : public QWidget
{
    Q_OBJECT
public:
    enum Kinds { LabelBase = 0, NameView = 1, ValueView = 2, WaveViewKind = 4, Panel = 32 };

    explicit QPaintingWidget(QWidget* parent = nullptr) : QWidget(parent, Qt::WindowFlags()) {}
    virtual int ViewKind() const { return LabelBase; }
};
