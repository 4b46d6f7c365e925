// Line edits for a password (with an eye button that shows the text while it
// is held) and for an IPv4 address, and the refusal of texts a file cannot
// keep.
#pragma once

#include <QLineEdit>

#include <functional>

class QToolButton;

class ZarPasswordLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZarPasswordLineEdit(QWidget* parent = nullptr);
    ~ZarPasswordLineEdit() override;

    QToolButton* EyeButton() const { return eyeButton; }

public Q_SLOTS:
    void onPressed();
    void onReleased();
    void TextChanged(const QString& text);

private:
    QAction* eyeAction = nullptr;
    QToolButton* eyeButton = nullptr;
};

class ZarIpv4LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZarIpv4LineEdit(QWidget* parent = nullptr);
    ~ZarIpv4LineEdit() override;

    // A dotted IPv4 address of four parts other than 0.0.0.0.
    static bool IsValidAddress(const QString& text);
    bool isTextValid() const;
    // Refuses (false, text kept) a non-empty text that is no valid address;
    // the empty text clears the field.
    bool setAddressText(const QString& text);

Q_SIGNALS:
    void AddressChanged(QString address);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Makes the field refuse any input (typed, pasted or dropped) against which
// the check gives a reason; the field keeps its text and the reason shows
// as a tip below it. A validator the field already has still decides what
// else passes. Texts set by the program (setText) are not checked.
void ZarRefuseText(QLineEdit* edit, std::function<QString(const QString&)> check);
// The same for a text that is kept in an XML file (a project, a layout):
// characters XML cannot hold are refused.
void ZarRefuseUnwritableText(QLineEdit* edit);
