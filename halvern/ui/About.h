// Halvern's about box: the program icon, its name and its version with the
// build number. The window's Help menu and the embedded viewer's own About
// entry open it.
#pragma once

#include <QDialog>

struct AboutForm;

class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);
    ~About() override;

    // "2.5.2 (260930)": the version, then the build number.
    static QString VersionText();

private:
    AboutForm* form;
};
