// Line edits for a password (with an eye button that shows the text while it
// is held) and for an IPv4 address.
#pragma once

#include <QLineEdit>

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
