// The About dialog of the main program (also opened from the waveform
// viewer's About entry): the edition picture, the edition title with the
// program version and build, and the legal texts.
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

    // The picture of the running edition.
    static QString EditionPicture();

private:
    Ui::About* ui;
};
