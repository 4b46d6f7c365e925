#include "HUiState.h"

#include "HSectionState.h"

#include <QHeaderView>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

namespace {

void Collect(QWidget* widget, QMap<QString, QWidget*>& map)
{
    if (IsStatefulWidget(widget))
        map.insert(widget->objectName(), widget);
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            Collect(static_cast<QWidget*>(child), map);
}

QString GeometryKey(const QString& name)
{
    return name + QStringLiteral("/geometry");
}

}  // namespace

bool IsStatefulWidget(const QWidget* widget)
{
    if (!widget || widget->objectName().isEmpty())
        return false;
    return widget->isWindow() || qobject_cast<const QSplitter*>(widget) || qobject_cast<const QTreeView*>(widget) ||
           qobject_cast<const QTableView*>(widget) || qobject_cast<const QTabWidget*>(widget) ||
           HSectionState::IsSection(widget);
}

QMap<QString, QWidget*> CollectStatefulWidgets(QWidget* root)
{
    QMap<QString, QWidget*> map;
    if (root)
        Collect(root, map);
    return map;
}

void SaveWidgetStates(QWidget* root, QSettings& settings, const QString& group)
{
    const QMap<QString, QWidget*> widgets = CollectStatefulWidgets(root);
    settings.beginGroup(group);
    for (auto it = widgets.constBegin(); it != widgets.constEnd(); ++it)
        SaveWidgetState(it.key(), it.value(), settings);
    settings.endGroup();
}

void RestoreWidgetStates(QWidget* root, QSettings& settings, const QString& group, int* savedMainTabIndex)
{
    const QMap<QString, QWidget*> widgets = CollectStatefulWidgets(root);
    settings.beginGroup(group);
    for (auto it = widgets.constBegin(); it != widgets.constEnd(); ++it)
        RestoreWidgetState(it.key(), it.value(), settings, savedMainTabIndex);
    settings.endGroup();
}

void SaveWidgetState(const QString& name, QWidget* widget, QSettings& settings)
{
    if (widget->isWindow())
        settings.setValue(GeometryKey(name), widget->saveGeometry());
    if (auto* splitter = qobject_cast<QSplitter*>(widget))
        settings.setValue(name, splitter->saveState());
    else if (auto* tree = qobject_cast<QTreeView*>(widget))
        settings.setValue(name, tree->header()->saveState());
    else if (auto* table = qobject_cast<QTableView*>(widget))
        settings.setValue(name, table->horizontalHeader()->saveState());
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        settings.setValue(name, tabs->currentIndex());
    else if (HSectionState::IsSection(widget))
        settings.setValue(name, HSectionState::IsOpen(widget));
}

void RestoreWidgetState(const QString& name, QWidget* widget, QSettings& settings, int* savedMainTabIndex)
{
    if (widget->isWindow() && settings.contains(GeometryKey(name)))
        widget->restoreGeometry(settings.value(GeometryKey(name)).toByteArray());
    if (!settings.contains(name))
        return;
    const QVariant value = settings.value(name);
    if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        splitter->restoreState(value.toByteArray());
    } else if (auto* tree = qobject_cast<QTreeView*>(widget)) {
        tree->header()->restoreState(value.toByteArray());
    } else if (auto* table = qobject_cast<QTableView*>(widget)) {
        table->horizontalHeader()->restoreState(value.toByteArray());
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        if (tabs->objectName() == QLatin1String(MainTabWidgetName)) {
            if (savedMainTabIndex)
                *savedMainTabIndex = value.toInt();
        } else {
            tabs->setCurrentIndex(value.toInt());
        }
    } else if (HSectionState::IsSection(widget)) {
        if (value.toBool() != HSectionState::IsOpen(widget))
            HSectionState::Toggle(widget);
    }
}
