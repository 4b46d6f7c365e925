// The splitter between the panel's three columns (names, values, waves).
// At each press on a handle it decides whether the value column keeps its
// width while the handle is dragged: without Shift, handle 1 (between
// names and values) moves the value column as a block and handle 2
// (between values and waves) resizes it; with Shift the two swap roles.
// Every drag step becomes a user action, so that the panel refreshes.
#pragma once

#include <QLinearGradient>
#include <QSplitter>
#include <QSplitterHandle>

#include <memory>

class UserAction;
class SplitterHandle;

class Splitter : public QSplitter
{
    Q_OBJECT
public:
    Splitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The handles from left to right: handle i stands in front of widget i,
    // so handle 0 is never shown. (Columns made with the splitter as their
    // parent get their handles before they are placed: the order in which
    // handles are made says nothing about where they stand.)
    QList<SplitterHandle*> Handles() const;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    void HandlePressed(SplitterHandle* handle, bool shiftKey);
    void Moved(SplitterHandle* handle);

protected:
    QSplitterHandle* createHandle() override;

private:
    // Whether the handle is the one between the name and the value column.
    bool IsFirstHandle(const SplitterHandle* handle) const;

    bool shift = false;
};

class SplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    SplitterHandle(Qt::Orientation orientation, QSplitter* parent);
    ~SplitterHandle() override;

Q_SIGNALS:
    void Pressed(SplitterHandle* handle, bool shiftKey);
    void Moved(SplitterHandle* handle);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLinearGradient gradient;
    std::unique_ptr<QImage> handleImage;
};
