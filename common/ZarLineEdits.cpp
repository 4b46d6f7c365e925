#include "ZarLineEdits.h"

#include "common/KeptChars.h"

#include <QAction>
#include <QHostAddress>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>
#include <QValidator>

namespace {

const char* const EyeOffIcon = ":/ZarBaseIcons/resources/icons/eye-off.png";
const char* const EyeOnIcon = ":/ZarBaseIcons/resources/icons/eye-on.png";

}  // namespace

// The icons live in the common library's resources; a static library's
// resources are linked only when something names them. The resource macro
// must stand outside any namespace.
static void InitBaseIcons()
{
    Q_INIT_RESOURCE(ZarBaseIcons);
}

ZarPasswordLineEdit::ZarPasswordLineEdit(QWidget* parent) : QLineEdit(parent)
{
    InitBaseIcons();
    setEchoMode(QLineEdit::Password);
    eyeAction = addAction(QIcon(QString::fromLatin1(EyeOffIcon)), QLineEdit::TrailingPosition);
    for (QWidget* widget : eyeAction->associatedWidgets()) {
        if (auto* button = qobject_cast<QToolButton*>(widget)) {
            eyeButton = button;
            break;
        }
    }
    if (eyeButton) {
        eyeButton->setCursor(Qt::PointingHandCursor);
        connect(eyeButton, &QToolButton::pressed, this, &ZarPasswordLineEdit::onPressed);
        connect(eyeButton, &QToolButton::released, this, &ZarPasswordLineEdit::onReleased);
    }
    connect(this, &QLineEdit::textChanged, this, &ZarPasswordLineEdit::TextChanged);
}

ZarPasswordLineEdit::~ZarPasswordLineEdit() = default;

void ZarPasswordLineEdit::onPressed()
{
    eyeAction->setIcon(QIcon(QString::fromLatin1(EyeOnIcon)));
    setEchoMode(QLineEdit::Normal);
}

void ZarPasswordLineEdit::onReleased()
{
    eyeAction->setIcon(QIcon(QString::fromLatin1(EyeOffIcon)));
    setEchoMode(QLineEdit::Password);
}

void ZarPasswordLineEdit::TextChanged(const QString& text)
{
    // Typing leaves the eye as it is: the text shows only while it is held.
    Q_UNUSED(text);
}

// ---------------------------------------------------------------------------

ZarIpv4LineEdit::ZarIpv4LineEdit(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("0.0.0.0"));
}

ZarIpv4LineEdit::~ZarIpv4LineEdit() = default;

bool ZarIpv4LineEdit::IsValidAddress(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (text.contains(QLatin1String("..")) || text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')))
        return false;
    if (text.count(QLatin1Char('.')) != 3)
        return false;
    if (text == QLatin1String("0.0.0.0"))
        return false;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

bool ZarIpv4LineEdit::isTextValid() const
{
    return IsValidAddress(text());
}

bool ZarIpv4LineEdit::setAddressText(const QString& address)
{
    if (!address.isEmpty() && !IsValidAddress(address))
        return false;
    setText(address);
    return true;
}

void ZarIpv4LineEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    Q_EMIT AddressChanged(text());
}

namespace {

class ZarRefusingValidator : public QValidator
{
public:
    ZarRefusingValidator(QLineEdit* edit, std::function<QString(const QString&)> check, const QValidator* inner)
        : QValidator(edit), edit(edit), check(std::move(check)), inner(inner)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const QString why = check(input);
        if (!why.isEmpty()) {
            if (edit && edit->isVisible())
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), why, edit);
            return Invalid;
        }
        return inner ? inner->validate(input, pos) : Acceptable;
    }

    void fixup(QString& input) const override
    {
        if (inner)
            inner->fixup(input);
    }

private:
    QPointer<QLineEdit> edit;
    std::function<QString(const QString&)> check;
    QPointer<const QValidator> inner;
};

}  // namespace

void ZarRefuseText(QLineEdit* edit, std::function<QString(const QString&)> check)
{
    if (!edit || !check)
        return;
    edit->setValidator(new ZarRefusingValidator(edit, std::move(check), edit->validator()));
}

void ZarRefuseUnwritableText(QLineEdit* edit)
{
    ZarRefuseText(edit, [](const QString& text) { return XmlUnwritableReason(text); });
}
