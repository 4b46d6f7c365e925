// The viewer's About dialog in the docking viewer program: the Syrinth logo,
// its name and version, the maker's notice and the legal notice. The
// viewers' Help entry "&About Syrinth..." shows it (their menu bars are
// hidden in this program, so it is not on screen there).
#pragma once

#include <QDialog>

namespace Ui {
class About;
}

class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);
    ~About() override;

private:
    Ui::About* ui;
};
