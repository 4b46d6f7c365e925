// Window state persistence: every widget below a root whose look the user
// shapes (windows' geometry, splitters, tree and table headers, tab widgets'
// current tab, collapsible filter sections) is saved to and restored from
// one settings group, keyed by object name. Widgets without an object name
// are left out; of two sharing a name, the one met later in the walk wins.
#pragma once

#include <QMap>
#include <QString>

class QSettings;
class QWidget;

// The main window's tab widget: its stored tab is handed back instead of
// being set, since the window visits every tab first.
constexpr const char* MainTabWidgetName = "signals_tabWidget";

bool IsStatefulWidget(const QWidget* widget);
// Depth first from the root (the root itself first), children in order.
QMap<QString, QWidget*> CollectStatefulWidgets(QWidget* root);

void SaveWidgetStates(QWidget* root, QSettings& settings, const QString& group);
// savedMainTabIndex receives the stored tab of the main tab widget and is
// left alone when none is stored.
void RestoreWidgetStates(QWidget* root, QSettings& settings, const QString& group, int* savedMainTabIndex);

void SaveWidgetState(const QString& name, QWidget* widget, QSettings& settings);
void RestoreWidgetState(const QString& name, QWidget* widget, QSettings& settings, int* savedMainTabIndex);
