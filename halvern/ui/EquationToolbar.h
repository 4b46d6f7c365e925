// The five flat buttons over the trigger list (add triggers, remove the
// highlighted ones, AND/OR, enable, disable) and the small chooser the AND/OR
// button opens. The AND/OR choice goes straight into the project's trigger
// equation value; the other buttons become actions. The toolbar itself is
// never shown: its buttons live in a host frame the window gives it.
#pragma once

#include "halvern/HAction.h"

#include <QDialog>
#include <QWidget>

class HSignalsTreeView;
class QPushButton;

class EquationToolbar : public QWidget
{
    Q_OBJECT
public:
    // The equation value (0 AND, 1 OR) must outlive the toolbar.
    explicit EquationToolbar(quint32* equationValue, QWidget* parent = nullptr);

    void CreateButtons(QWidget* host);
    void SetSignalsView(HSignalsTreeView* view) { signalsView = view; }
    void SetButtonsVisible(bool visible);
    void RefreshEquationButton();
    QWidget* Host() const { return host; }
    QPushButton* Button(const QString& objectName) const;
    static QString ButtonStyle(const QString& name, const QString& image, int size, int padding);

Q_SIGNALS:
    void Action(HAction* action);

public Q_SLOTS:
    void buttonAddClicked(bool checked);
    void buttonAddClicked();
    void buttonRemoveClicked(bool checked);
    void buttonRemoveClicked();
    void buttonEquationClicked(bool checked);
    void buttonEquationClicked();
    void buttonCheckedClicked(bool checked);
    void buttonCheckedClicked();
    void buttonUncheckedClicked(bool checked);
    void buttonUncheckedClicked();

private:
    void ShowAndEquation();
    void ShowOrEquation();
    void EmitSignalAction(qint32 type);

    quint32* equationValue;
    QWidget* host = nullptr;
    HSignalsTreeView* signalsView = nullptr;
    QPushButton* buttonAdd = nullptr;
    QPushButton* buttonRemove = nullptr;
    QPushButton* buttonEquation = nullptr;
    QPushButton* buttonChecked = nullptr;
    QPushButton* buttonUnchecked = nullptr;
    HActionEmit actionEmit;
};

class EquationContextMenu : public QDialog
{
    Q_OBJECT
public:
    explicit EquationContextMenu(quint32* equationValue, QWidget* parent = nullptr);

    static QString ButtonStyle(const QString& name, const QString& icon);

public Q_SLOTS:
    void andClicked(bool checked);
    void andClicked();
    void orClicked(bool checked);
    void orClicked();

private:
    quint32* equationValue;
};
