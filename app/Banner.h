// The picture strip across the top of the welcome pane: the edition's
// picture at the left, a second picture at the right, both shown at once.
// A click anywhere on it opens the maker's web site.
#pragma once

#include <QWidget>

class ClickableLabel;
class QMouseEvent;

class Banner : public QWidget
{
    Q_OBJECT
public:
    // Built for the edition currently set (AppEdition).
    explicit Banner(QWidget* parent = nullptr);
    ~Banner() override;

    // The address OpenWebSite opens.
    static QString WebSite();

public Q_SLOTS:
    void OpenWebSite();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ClickableLabel* rightPicture = nullptr;
    ClickableLabel* leftPicture = nullptr;
};
