#include "EquationToolbar.h"

#include "HalvernPanelImages.h"

#include "HSignalAction.h"
#include "HSignalsTreeView.h"

#include <QCursor>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString andImage = QStringLiteral(":/resources/images/and-512.png");
const QString orImage = QStringLiteral(":/resources/images/or-512.png");
}  // namespace

EquationToolbar::EquationToolbar(quint32* equationValue, QWidget* parent)
    : QWidget(parent), equationValue(equationValue)
{
    HalvernPanelImages::Init();
    connect(&actionEmit, &HActionEmit::Action, this, &EquationToolbar::Action);
}

QString EquationToolbar::ButtonStyle(const QString& name, const QString& image, int size, int padding)
{
    return QStringLiteral("QPushButton#%1 {image: url(%2); width: %3px; height: %3px; padding-left: 0px; "
                          "padding-right: 0px; padding-top: %4px; padding-bottom: %4px; }")
        .arg(name, image)
        .arg(size)
        .arg(padding / 2);
}

void EquationToolbar::CreateButtons(QWidget* hostWidget)
{
    host = hostWidget;
    if (!host->layout())
        new QVBoxLayout(host);
    host->layout()->setSpacing(0);
    struct ButtonDef
    {
        QPushButton** button;
        const char* name;
        const char* tip;
        const char* image;
        int size;
        int padding;
        void (EquationToolbar::*slot)(bool);
    };
    const ButtonDef buttons[] = {
        {&buttonAdd, "buttonAdd", "Add trigger", ":/resources/images/plus-32.png", 16, 16,
         &EquationToolbar::buttonAddClicked},
        {&buttonRemove, "buttonRemove", "Remove trigger", ":/resources/images/minus-32.png", 16, 16,
         &EquationToolbar::buttonRemoveClicked},
        {&buttonEquation, "buttonEquation", "AND equation", ":/resources/images/and-512.png", 32, 0,
         &EquationToolbar::buttonEquationClicked},
        {&buttonChecked, "buttonChecked", "Enabled trigger", ":/resources/images/checked-32.png", 24, 8,
         &EquationToolbar::buttonCheckedClicked},
        {&buttonUnchecked, "buttonUnchecked", "Disabled trigger", ":/resources/images/unchecked-32.png", 24, 8,
         &EquationToolbar::buttonUncheckedClicked},
    };
    for (const ButtonDef& def : buttons) {
        auto* button = new QPushButton(host);
        button->setFlat(true);
        button->setObjectName(QLatin1String(def.name));
        button->setToolTip(QLatin1String(def.tip));
        button->setStyleSheet(ButtonStyle(QLatin1String(def.name), QLatin1String(def.image), def.size, def.padding));
        host->layout()->addWidget(button);
        connect(button, &QPushButton::clicked, this, def.slot);
        *def.button = button;
    }
    ShowAndEquation();
}

QPushButton* EquationToolbar::Button(const QString& objectName) const
{
    for (QPushButton* button : {buttonAdd, buttonRemove, buttonEquation, buttonChecked, buttonUnchecked}) {
        if (button && button->objectName() == objectName)
            return button;
    }
    return nullptr;
}

void EquationToolbar::SetButtonsVisible(bool visible)
{
    if (host)
        host->setVisible(visible);
}

void EquationToolbar::ShowAndEquation()
{
    if (buttonEquation) {
        buttonEquation->setToolTip(QStringLiteral("AND equation"));
        buttonEquation->setStyleSheet(ButtonStyle(buttonEquation->objectName(), andImage, 32, 0));
    }
    *equationValue = 0;
}

void EquationToolbar::ShowOrEquation()
{
    if (buttonEquation) {
        buttonEquation->setToolTip(QStringLiteral("OR equation"));
        buttonEquation->setStyleSheet(ButtonStyle(buttonEquation->objectName(), orImage, 32, 0));
    }
    *equationValue = 1;
}

void EquationToolbar::RefreshEquationButton()
{
    if (*equationValue == 0)
        ShowAndEquation();
    else if (*equationValue == 1)
        ShowOrEquation();
}

void EquationToolbar::EmitSignalAction(qint32 type)
{
    HSignalsTreeViewItemList items;
    auto* action = new HSignalAction(type);
    if (signalsView) {
        signalsView->SelectedLeafItems(items);
        action->SetSourceView(signalsView->ViewKind());
    }
    action->SetItems(items);
    action->SetRunInGuiThread(true);
    actionEmit.EmitAction(action, false);
}

void EquationToolbar::buttonAddClicked(bool)
{
    buttonAddClicked();
}

void EquationToolbar::buttonAddClicked()
{
    auto* action = new HAction(HActionType::ShowSelectedSignalsDialog);
    action->SetRunInGuiThread(true);
    actionEmit.EmitAction(action, false);
}

void EquationToolbar::buttonRemoveClicked(bool)
{
    buttonRemoveClicked();
}

void EquationToolbar::buttonRemoveClicked()
{
    EmitSignalAction(HSignalActionType::Delete);
}

void EquationToolbar::buttonEquationClicked(bool)
{
    buttonEquationClicked();
}

void EquationToolbar::buttonEquationClicked()
{
    const QPoint at = QCursor::pos();
    EquationContextMenu chooser(equationValue);
    chooser.setGeometry(QRect(at, chooser.sizeHint()));
    chooser.exec();
    RefreshEquationButton();
}

void EquationToolbar::buttonCheckedClicked(bool)
{
    buttonCheckedClicked();
}

void EquationToolbar::buttonCheckedClicked()
{
    EmitSignalAction(HSignalActionType::EnableTriggers);
}

void EquationToolbar::buttonUncheckedClicked(bool)
{
    buttonUncheckedClicked();
}

void EquationToolbar::buttonUncheckedClicked()
{
    EmitSignalAction(HSignalActionType::DisableTriggers);
}

// ---- EquationContextMenu ----

QString EquationContextMenu::ButtonStyle(const QString& name, const QString& icon)
{
    return QStringLiteral("QPushButton#%1 {qproperty-icon: url(%2);qproperty-iconSize: 32px 32px;padding-left: "
                          "10px;padding-right: 10px;text-align: left;min-height: 32px;}")
        .arg(name, icon);
}

EquationContextMenu::EquationContextMenu(quint32* equationValue, QWidget* parent)
    : QDialog(parent), equationValue(equationValue)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    auto* buttonAnd = new QPushButton(QStringLiteral("AND"), this);
    buttonAnd->setObjectName(QStringLiteral("buttonAnd"));
    buttonAnd->setToolTip(QStringLiteral("AND equation"));
    buttonAnd->setStyleSheet(ButtonStyle(buttonAnd->objectName(), andImage));
    auto* buttonOr = new QPushButton(QStringLiteral("OR"), this);
    buttonOr->setObjectName(QStringLiteral("buttonOr"));
    buttonOr->setToolTip(QStringLiteral("OR equation"));
    buttonOr->setStyleSheet(ButtonStyle(buttonOr->objectName(), orImage));
    layout->addWidget(buttonAnd);
    layout->addWidget(buttonOr);
    connect(buttonAnd, &QPushButton::clicked, this, QOverload<bool>::of(&EquationContextMenu::andClicked));
    connect(buttonOr, &QPushButton::clicked, this, QOverload<bool>::of(&EquationContextMenu::orClicked));
}

void EquationContextMenu::andClicked(bool)
{
    andClicked();
}

void EquationContextMenu::andClicked()
{
    *equationValue = 0;
    close();
}

void EquationContextMenu::orClicked(bool)
{
    orClicked();
}

void EquationContextMenu::orClicked()
{
    *equationValue = 1;
    close();
}
